// Member entries without a window: prefixes and ranks, the two orders, the
// JOIN path's insertion place, renames and removals, and the completion list
// that follows a channel's entries row by row.

#include "MemberList.h"
#include "NickCompletion.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QStringList words(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

class TestMemberList : public QObject
{
    Q_OBJECT

private slots:
    void prefixes_data();
    void prefixes();
    void rankOrder_data();
    void rankOrder();
    void joinPathOrder_data();
    void joinPathOrder();
    void joinPathOrderIsQtsCaseInsensitiveOrder();
    void sortsAsTheComparisonsOrder();
    void insertionIndex_data();
    void insertionIndex();
    void joinKeepsTheOrderAWholeSortWould_data();
    void joinKeepsTheOrderAWholeSortWould();
    void removeAndRename_data();
    void removeAndRename();
    void channelsHolding();
    void completionCandidates_data();
    void completionCandidates();
    void completionFollowsRowByRow_data();
    void completionFollowsRowByRow();
};

void TestMemberList::prefixes_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("rank");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("operator_");
    QTest::newRow("owner") << u"~o"_s << 1 << u"o"_s << true;
    QTest::newRow("admin") << u"&a"_s << 2 << u"a"_s << true;
    QTest::newRow("op") << u"@b"_s << 3 << u"b"_s << true;
    QTest::newRow("half-op") << u"%h"_s << 4 << u"h"_s << true;
    QTest::newRow("voice") << u"+v"_s << 5 << u"v"_s << false;
    QTest::newRow("plain") << u"carol"_s << 6 << u"carol"_s << false;
    QTest::newRow("empty") << QString() << 6 << QString() << false;
    QTest::newRow("only one prefix goes") << u"@+bob"_s << 3 << u"+bob"_s << true;
    QTest::newRow("a prefix alone") << u"@"_s << 3 << QString() << true;
    QTest::newRow("not a prefix") << u"!x"_s << 6 << u"!x"_s << false;
}

void TestMemberList::prefixes()
{
    QFETCH(QString, entry);
    QFETCH(int, rank);
    QFETCH(QString, nick);
    QFETCH(bool, operator_);
    QCOMPARE(MemberList::modePrefixRank(entry), rank);
    QCOMPARE(MemberList::stripModePrefix(entry), nick);
    QCOMPARE(MemberList::nickOf(entry).toString(), nick);
    QCOMPARE(MemberList::isOperatorEntry(entry), operator_);
    QCOMPARE(MemberList::hasNick(entry, nick), true);
    QCOMPARE(MemberList::hasNick(entry, entry), !MemberList::hasModePrefix(entry));
}

void TestMemberList::rankOrder_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("sorted");
    QTest::newRow("every rank") << u"Y +v x %h @b &a ~o"_s << u"~o &a @b %h +v x Y"_s;
    QTest::newRow("names ignore case") << u"carol alice Bob"_s << u"alice Bob carol"_s;
    QTest::newRow("names within a rank") << u"+zed @zed +Al @amy"_s << u"@amy @zed +Al +zed"_s;
    QTest::newRow("the rank beats the name") << u"a +b @c"_s << u"@c +b a"_s;
    QTest::newRow("duplicates stay") << u"bob @op bob"_s << u"@op bob bob"_s;
    QTest::newRow("a second prefix is part of the name") << u"@+b @a"_s << u"@+b @a"_s;
}

void TestMemberList::rankOrder()
{
    QFETCH(QString, names);
    QFETCH(QString, sorted);
    QStringList entries = words(names);
    MemberList::sortByRank(entries);
    QCOMPARE(entries, words(sorted));
}

void TestMemberList::joinPathOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    QTest::newRow("voice before op") << u"+voice"_s << u"@op"_s << true;
    QTest::newRow("owner after letters") << u"~owner"_s << u"bob"_s << false;
    QTest::newRow("letters before owner") << u"bob"_s << u"~owner"_s << true;
    QTest::newRow("case ignored") << u"Alice"_s << u"bob"_s << true;
    QTest::newRow("equal but for case") << u"bob"_s << u"BOB"_s << false;
    QTest::newRow("equal but for case, turned") << u"BOB"_s << u"bob"_s << false;
}

void TestMemberList::joinPathOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QCOMPARE(MemberList::nickLessCaseInsensitive(a, b), less);
}

// The comparison's quick way for ASCII gives what QString::compare gives,
// whatever the characters; and texts of other lengths are never equal.
void TestMemberList::joinPathOrderIsQtsCaseInsensitiveOrder()
{
    const QString pool = u"aAzZ_[]`{|}^-09@+~\u00e9\u00c9\u00df\u0130\u0131\u212a\u017f"_s;
    QRandomGenerator random(5);
    const auto text = [&] {
        QString t;
        const int length = random.bounded(5);
        for (int i = 0; i < length; ++i)
            t += pool.at(random.bounded(int(pool.size())));
        return t;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString a = text();
        const QString b = random.bounded(4) == 0 ? a.toUpper() : text();
        const bool qtLess = QString::compare(a, b, Qt::CaseInsensitive) < 0;
        QVERIFY2(MemberList::nickLessCaseInsensitive(a, b) == qtLess, qPrintable(a + u" / "_s + b));
        // What the quick equality tests lean on.
        QVERIFY(a.size() == b.size() || QString::compare(a, b, Qt::CaseInsensitive) != 0);
    }
}

// Sorting decides most comparisons on the first eight characters: long
// shared beginnings, other cases and other scripts must come out as the
// comparisons themselves order them.
void TestMemberList::sortsAsTheComparisonsOrder()
{
    const QStringList starts = {u"user"_s, u"averyveryverylongnick"_s, u"AVeryVery"_s, u"\u00e9mile"_s, QString()};
    const QString tails = u"aZ_9\u00c9\u0131"_s;
    const QString prefixes = u"~&@%+"_s;
    QRandomGenerator random(11);
    QStringList entries;
    for (int i = 0; i < 3000; ++i) {
        QString nick = starts.at(random.bounded(int(starts.size())));
        for (int n = random.bounded(4); n > 0; --n)
            nick += tails.at(random.bounded(int(tails.size())));
        entries << (random.bounded(3) == 0 ? QString(prefixes.at(random.bounded(5))) : QString()) + nick;
    }
    QStringList byRank = entries;
    MemberList::sortByRank(byRank);
    QVERIFY(std::is_sorted(byRank.cbegin(), byRank.cend(), MemberList::userListLessThan));
    QStringList joined = entries;
    MemberList::JoinOrder order;
    MemberList::addJoined(joined, order, u"newcomer"_s);
    QVERIFY(std::is_sorted(joined.cbegin(), joined.cend(), MemberList::nickLessCaseInsensitive));

    // Nothing lost or gained.
    QStringList expected = entries;
    std::sort(expected.begin(), expected.end());
    std::sort(byRank.begin(), byRank.end());
    QCOMPARE(byRank, expected);
    expected << u"newcomer"_s;
    std::sort(expected.begin(), expected.end());
    std::sort(joined.begin(), joined.end());
    QCOMPARE(joined, expected);
}

void TestMemberList::insertionIndex_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("index");
    QTest::newRow("empty") << QString() << u"a"_s << 0;
    QTest::newRow("first") << u"b c"_s << u"A"_s << 0;
    QTest::newRow("between") << u"+v @op bob"_s << u"Alice"_s << 2;
    QTest::newRow("last") << u"a b"_s << u"zed"_s << 2;
    QTest::newRow("before its equal") << u"a Bob c"_s << u"bob"_s << 1;
}

void TestMemberList::insertionIndex()
{
    QFETCH(QString, entries);
    QFETCH(QString, entry);
    QFETCH(int, index);
    QCOMPARE(MemberList::insertionIndex(words(entries), entry), index);
}

// Against the JOIN path as a whole sort does it: append, sort everything;
// renames in place; removals of the first match. Nicks differ in more than
// case, so each sort has one outcome.
void TestMemberList::joinKeepsTheOrderAWholeSortWould_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 42u, 2024u})
        QTest::newRow(qPrintable(u"seed %1"_s.arg(seed))) << seed;
}

void TestMemberList::joinKeepsTheOrderAWholeSortWould()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const QString prefixes = u"~&@%+"_s;
    int fresh = 0;
    const auto newNick = [&] { return u"n%1x"_s.arg(random.bounded(100000)) + QString::number(fresh++); };

    QStringList start;
    for (int i = 0; i < 40; ++i)
        start << (random.bounded(3) == 0 ? QString(prefixes.at(random.bounded(5))) : QString()) + newNick();
    MemberList::sortByRank(start);
    QStringList expected = start;
    QStringList entries = start;
    MemberList::JoinOrder order;

    for (int step = 0; step < 400; ++step) {
        const int kind = random.bounded(10);
        if (kind < 4 || entries.isEmpty()) {
            const QString nick = newNick();
            expected.append(nick);
            std::sort(expected.begin(), expected.end(), MemberList::nickLessCaseInsensitive);
            const MemberList::Joined joined = MemberList::addJoined(entries, order, nick);
            QCOMPARE(entries.at(joined.index), nick);
        } else if (kind < 7) {
            const QString nick = MemberList::stripModePrefix(entries.at(random.bounded(int(entries.size()))));
            const QString renamed = newNick();
            const MemberList::Change change = MemberList::renameNick(entries, nick, renamed);
            MemberList::renameNick(expected, nick, renamed);
            MemberList::noteRenamed(entries, order, change.index);
        } else {
            const QString nick = MemberList::stripModePrefix(entries.at(random.bounded(int(entries.size()))));
            MemberList::removeNick(entries, nick);
            MemberList::removeNick(expected, nick);
        }
        QCOMPARE(entries, expected);
    }
}

void TestMemberList::removeAndRename_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("afterRemove");
    QTest::addColumn<QString>("afterRename"); // nick renamed to "new"
    QTest::newRow("an op keeps its place and prefix") << u"@bob +v x"_s << u"bob"_s << u"+v x"_s << u"@new +v x"_s;
    QTest::newRow("plain") << u"@op bob"_s << u"bob"_s << u"@op"_s << u"@op new"_s;
    QTest::newRow("the whole entry first, on rename") << u"+bob bob"_s << u"bob"_s << u"bob"_s << u"+bob new"_s;
    QTest::newRow("nicks are compared exactly") << u"Bob"_s << u"bob"_s << u"Bob"_s << u"Bob"_s;
    QTest::newRow("one prefix only") << u"@+bob"_s << u"bob"_s << u"@+bob"_s << u"@+bob"_s;
    QTest::newRow("not listed") << u"a b"_s << u"c"_s << u"a b"_s << u"a b"_s;
}

void TestMemberList::removeAndRename()
{
    QFETCH(QString, entries);
    QFETCH(QString, nick);
    QFETCH(QString, afterRemove);
    QFETCH(QString, afterRename);

    QStringList removed = words(entries);
    const MemberList::Change removal = MemberList::removeNick(removed, nick);
    QCOMPARE(removed, words(afterRemove));
    QCOMPARE(removal.index >= 0, afterRemove != entries);

    QStringList renamed = words(entries);
    const MemberList::Change rename = MemberList::renameNick(renamed, nick, u"new"_s);
    QCOMPARE(renamed, words(afterRename));
    if (rename.index >= 0)
        QCOMPARE(rename.oldEntry, words(entries).at(rename.index));
}

void TestMemberList::channelsHolding()
{
    const QMap<QString, QStringList> lists = {{u"#b"_s, words(u"@bob x"_s)},
                                              {u"#a"_s, words(u"+bob"_s)},
                                              {u"#c"_s, words(u"Bob bobby"_s)},
                                              {u"#d"_s, QStringList()}};
    QCOMPARE(MemberList::channelsHolding(lists, u"bob"), (QStringList{u"#a"_s, u"#b"_s}));
    QCOMPARE(MemberList::channelsHolding(lists, u"x"), QStringList{u"#b"_s});
    QCOMPARE(MemberList::channelsHolding(lists, u"nobody"), QStringList());
}

void TestMemberList::completionCandidates_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("candidates");
    QTest::newRow("prefixes go, own nick once") << u"@Op +v me"_s << u"me"_s << u"Op v me"_s;
    QTest::newRow("own nick last when not listed") << u"~a &b %c"_s << u"me"_s << u"a b c me"_s;
    QTest::newRow("no entries") << QString() << u"me"_s << u"me"_s;
    QTest::newRow("the first of equal nicks stays") << u"+a b a"_s << u"me"_s << u"a b me"_s;
    QTest::newRow("nicks differing in case are two") << u"Bob bob"_s << u"me"_s << u"Bob bob me"_s;
}

void TestMemberList::completionCandidates()
{
    QFETCH(QString, entries);
    QFETCH(QString, own);
    QFETCH(QString, candidates);
    QCOMPARE(MemberList::completionCandidates(words(entries), own), words(candidates));
}

// The model stays what a rebuild would make of the entries, and while no
// nick is listed twice each change touches one row, never the whole list.
void TestMemberList::completionFollowsRowByRow_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("repeats"); // nicks may be listed twice
    for (quint32 seed : {7u, 8u, 99u}) {
        QTest::newRow(qPrintable(u"distinct, seed %1"_s.arg(seed))) << seed << false;
        QTest::newRow(qPrintable(u"repeated, seed %1"_s.arg(seed))) << seed << true;
    }
}

void TestMemberList::completionFollowsRowByRow()
{
    QFETCH(quint32, seed);
    QFETCH(bool, repeats);
    QRandomGenerator random(seed);
    const QString prefixes = u"~&@%+"_s;
    int fresh = 2; // past the nicks listed at the start
    // With repeats, nicks come from a small pool (the own nick among them).
    const auto pick = [&] {
        const QString nick = repeats ? u"n%1"_s.arg(random.bounded(6)) : u"n%1"_s.arg(fresh++);
        return (random.bounded(2) ? QString(prefixes.at(random.bounded(5))) : QString()) + nick;
    };

    QStringListModel model;
    NickCompletion completion;
    QStringList entries = {u"@n0"_s, u"me"_s, u"+n1"_s};
    QString own = u"me"_s;
    QStringList nicks;
    for (const QString& entry : std::as_const(entries))
        nicks << MemberList::stripModePrefix(entry);
    completion.reset(model, nicks, own);
    QCOMPARE(model.stringList(), MemberList::completionCandidates(entries, own));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    for (int step = 0; step < 300; ++step) {
        const int kind = random.bounded(10);
        if (kind < 4 || entries.isEmpty()) {
            const qsizetype at = random.bounded(int(entries.size()) + 1);
            entries.insert(at, pick());
            completion.inserted(model, at, entries.at(at), own);
        } else if (kind < 7) {
            const qsizetype at = random.bounded(int(entries.size()));
            entries.removeAt(at);
            completion.removed(model, at, own);
        } else if (kind < 9) {
            const qsizetype at = random.bounded(int(entries.size()));
            entries[at] = pick();
            completion.replaced(model, at, entries.at(at), own);
        } else {
            own = random.bounded(2) ? u"me"_s : MemberList::stripModePrefix(pick());
            completion.setOwnNick(model, own);
        }
        QCOMPARE(model.stringList(), MemberList::completionCandidates(entries, own));
        if (!repeats)
            QCOMPARE(resets.count(), 0);
    }
}

QTEST_GUILESS_MAIN(TestMemberList)
#include "tst_memberlist.moc"
