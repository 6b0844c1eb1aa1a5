// Member entries without a window: prefixes and ranks, the list's order,
// a channel's members through joins, parts, renames and mode changes, the
// nick -> channels index, and the completion list that follows a channel's
// entries row by row.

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

// The symbols go in with the constructor, before any name is read, because they decide which
// leading characters are prefixes. The result is sorted and merged by assign(), so its entries()
// may differ from the names passed in, in order and in number.
ChannelMembers membersOf(const QString& names, const QString& symbols = MemberList::defaultSymbols())
{
    ChannelMembers members(symbols);
    members.assign(words(names));
    return members;
}

// What a change says to a copy of the list, as the widget takes it.
void follow(QStringList& shown, const ChannelMembers::Change& change)
{
    // The removal has to come first, because insertedAt counts rows in the list without the
    // removed one. Moving the first of three rows to the end is removedAt 0 and insertedAt 2;
    // inserting first would put the entry before the last row instead of after it.
    if (change.removedAt >= 0)
        shown.removeAt(change.removedAt);
    // An index below zero means that half of the change did not happen. A join brings only an
    // insertion, and a change with neither half leaves the copy as it was.
    if (change.insertedAt >= 0)
        shown.insert(change.insertedAt, change.newEntry);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a test with a _data()
// partner once per row of that partner's table. The fixed tables pin single rules with readable
// examples. The random tests hold the classes against a simpler calculation of the same result,
// and since their seeds are constants, a failing step comes back on the next run. Nothing is
// shared between tests: each builds its own lists.
class TestMemberList : public QObject
{
    Q_OBJECT

private slots:
    void prefixes_data();
    void prefixes();
    void serverSymbols_data();
    void serverSymbols();
    void rankOrder_data();
    void rankOrder();
    void nickOrderIsQtsCaseInsensitiveOrder();
    void sortsAsTheComparisonsOrder();
    void namesFillEachMembersPrefixes_data();
    void namesFillEachMembersPrefixes();
    void joinPlace_data();
    void joinPlace();
    void removeAndRename_data();
    void removeAndRename();
    void prefixChanges_data();
    void prefixChanges();
    void eventsKeepTheOrderAWholeSortWould_data();
    void eventsKeepTheOrderAWholeSortWould();
    void channelsHolding();
    void completionCandidates_data();
    void completionCandidates();
    void completionFollowsRowByRow_data();
    void completionFollowsRowByRow();
};

void TestMemberList::prefixes_data()
{
    // A rank is the place of the entry's first character among the five default symbols, counted
    // from 1, so "~" gives 1 and "+" gives 5. Whatever starts otherwise, the empty entry included,
    // gets 6, one past the last symbol.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("rank");
    QTest::addColumn<QString>("nick");
    // The underscore is there because operator is a C++ keyword, and QFETCH declares a local
    // variable with the very name of the column.
    QTest::addColumn<bool>("operator_");
    QTest::newRow("owner") << u"~o"_s << 1 << u"o"_s << true;
    QTest::newRow("admin") << u"&a"_s << 2 << u"a"_s << true;
    QTest::newRow("op") << u"@b"_s << 3 << u"b"_s << true;
    QTest::newRow("half-op") << u"%h"_s << 4 << u"h"_s << true;
    QTest::newRow("voice") << u"+v"_s << 5 << u"v"_s << false;
    QTest::newRow("plain") << u"carol"_s << 6 << u"carol"_s << false;
    QTest::newRow("empty") << QString() << 6 << QString() << false;
    // Just the first character is looked at. "@+bob" ranks by its "@" as 3, and the "+" stays in
    // the nick; taking several prefixes apart is the work of ChannelMembers.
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
    // With five symbols, 6 is the rank of an entry without a prefix, so having a prefix and
    // ranking below 6 must mean the same.
    QCOMPARE(MemberList::hasModePrefix(entry), rank < 6);
    QCOMPARE(MemberList::prefixRank(entry, MemberList::defaultSymbols()), rank);
}

void TestMemberList::serverSymbols_data()
{
    // Here the server's own symbols set the scale: the rank is the position in that string plus
    // one, and an entry without a known symbol gets the string's length plus one. With "@+", "+a"
    // ranks 2 and "~a" ranks 3, its "~" counting as part of the nick.
    QTest::addColumn<QString>("symbols");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("rank");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("operator_");
    QTest::newRow("op of two") << u"@+"_s << u"@a"_s << 1 << u"a"_s << true;
    QTest::newRow("voice of two") << u"@+"_s << u"+a"_s << 2 << u"a"_s << false;
    QTest::newRow("not a symbol there") << u"@+"_s << u"~a"_s << 3 << u"~a"_s << false;
    QTest::newRow("one of its own") << u"!@%+"_s << u"!a"_s << 1 << u"a"_s << true;
    // Operators are the symbols that stand before the voice "+". Where the server has no "+",
    // nothing marks the end of them, so "%" counts too.
    QTest::newRow("no voice: every symbol") << u"@%"_s << u"%a"_s << 2 << u"a"_s << true;
    // Without symbols the plain rank is 1, the same number the top symbol gets elsewhere. A rank
    // means something only together with the symbols it was taken from, and isOperatorEntry() must
    // not answer from the number alone.
    QTest::newRow("no symbols") << QString() << u"@a"_s << 1 << u"@a"_s << false;
}

void TestMemberList::serverSymbols()
{
    QFETCH(QString, symbols);
    QFETCH(QString, entry);
    QFETCH(int, rank);
    QFETCH(QString, nick);
    QFETCH(bool, operator_);
    QCOMPARE(MemberList::prefixRank(entry, symbols), rank);
    QCOMPARE(MemberList::nickOf(entry, symbols).toString(), nick);
    QCOMPARE(MemberList::isOperatorEntry(entry, symbols), operator_);
}

void TestMemberList::rankOrder_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("sorted");
    QTest::newRow("every rank") << u"Y +v x %h @b &a ~o"_s << u"~o &a @b %h +v x Y"_s;
    QTest::newRow("names ignore case") << u"carol alice Bob"_s << u"alice Bob carol"_s;
    QTest::newRow("names within a rank") << u"+zed @zed +Al @amy"_s << u"@amy @zed +Al +zed"_s;
    QTest::newRow("the rank beats the name") << u"a +b @c"_s << u"@c +b a"_s;
    // sortByRank() just orders what it is given. Merging entries that name the same nick happens
    // in ChannelMembers, as the rows of namesFillEachMembersPrefixes show.
    QTest::newRow("duplicates stay") << u"bob @op bob"_s << u"@op bob bob"_s;
    // Both entries rank as "@", so "+b" is compared with "a", and "+" comes before the letters.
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

// The comparison's quick way for ASCII gives what QString::compare gives,
// whatever the characters; and texts of other lengths are never equal.
void TestMemberList::nickOrderIsQtsCaseInsensitiveOrder()
{
    // The ASCII signs here lie on both sides of the letters: "_" comes after "Z" but before "a",
    // so folding to the wrong case would swap "_" and "A". Of the others, U+212A and U+017F fold
    // to the ASCII letters k and s, which a shortcut for ASCII has to leave to Qt.
    const QString pool = u"aAzZ_[]`{|}^-09@+~\u00e9\u00c9\u00df\u0130\u0131\u212a\u017f"_s;
    QRandomGenerator random(5);
    const auto text = [&] {
        QString t;
        // Lengths run from 0 to 4, so empty texts and texts that are the beginning of another turn
        // up often.
        const int length = random.bounded(5);
        for (int i = 0; i < length; ++i)
            t += pool.at(random.bounded(int(pool.size())));
        return t;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString a = text();
        // Two random texts are seldom equal but for case, so a quarter of the pairs is made that
        // way on purpose. toUpper() can also change the length, as it turns U+00DF into "SS".
        const QString b = random.bounded(4) == 0 ? a.toUpper() : text();
        const bool qtLess = QString::compare(a, b, Qt::CaseInsensitive) < 0;
        // Behind the same plain first letter only the rest decides.
        QVERIFY2(MemberList::userListLessThan(u"x"_s + a, u"x"_s + b) == qtLess, qPrintable(a + u" / "_s + b));
        // What the quick equality tests lean on.
        QVERIFY(a.size() == b.size() || QString::compare(a, b, Qt::CaseInsensitive) != 0);
    }
}

// Sorting decides most comparisons on the first eight characters: long
// shared beginnings, other cases and other scripts must come out as the
// comparisons themselves order them.
void TestMemberList::sortsAsTheComparisonsOrder()
{
    // "averyveryverylongnick" and "AVeryVery" agree in their first eight characters once case is
    // ignored, so their order has to come from the rest. The empty start leaves nicks made of the
    // tail alone, down to no nick at all.
    const QStringList starts = {u"user"_s, u"averyveryverylongnick"_s, u"AVeryVery"_s, u"\u00e9mile"_s, QString()};
    const QString tails = u"aZ_9\u00c9\u0131"_s;
    const QString prefixes = u"~&@%+"_s;
    QRandomGenerator random(11);
    QStringList entries;
    for (int i = 0; i < 3000; ++i) {
        QString nick = starts.at(random.bounded(int(starts.size())));
        for (int n = random.bounded(4); n > 0; --n)
            nick += tails.at(random.bounded(int(tails.size())));
        // A third of the entries gets one prefix. With the empty start and no tail this also
        // produces empty entries and symbols standing alone, which the nick comparison further
        // down has to leave out.
        entries << (random.bounded(3) == 0 ? QString(prefixes.at(random.bounded(5))) : QString()) + nick;
    }
    QStringList byRank = entries;
    MemberList::sortByRank(byRank);
    // This accepts entries that differ only in case in either order, since neither is less than
    // the other. It has to run before byRank is sorted again by plain text below.
    QVERIFY(std::is_sorted(byRank.cbegin(), byRank.cend(), MemberList::userListLessThan));
    ChannelMembers members;
    members.assign(entries);
    const QStringList listed = members.entries();
    QVERIFY(std::is_sorted(listed.cbegin(), listed.cend(), MemberList::userListLessThan));

    // Nothing lost or gained; a channel lists each nick once.
    QStringList expected = entries;
    // Sorting both lists by their plain text takes the order out of the question, so equality then
    // means the same entries with the same number of duplicates.
    std::sort(expected.begin(), expected.end());
    std::sort(byRank.begin(), byRank.end());
    QCOMPARE(byRank, expected);
    QStringList nicks;
    for (const QString& entry : std::as_const(entries)) {
        // Stripping one symbol is enough to get the nick, as no start and no tail contains a
        // prefix symbol.
        const QString nick = MemberList::stripModePrefix(entry);
        if (!nick.isEmpty())
            nicks << nick;
    }
    // Duplicates are found by exact text, matching the members, for whom "aZ" and "az" would be
    // two nicks.
    nicks.removeDuplicates();
    std::sort(nicks.begin(), nicks.end());
    QStringList listedNicks = members.nicks();
    std::sort(listedNicks.begin(), listedNicks.end());
    QCOMPARE(listedNicks, nicks);
}

void TestMemberList::namesFillEachMembersPrefixes_data()
{
    // The prefixes column has one word per entry, in the order of the entries. "-" is needed
    // because words() would drop an empty piece and shift all that follow.
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("prefixes"); // of each entry, "-" for none
    QTest::newRow("one prefix each") << u"carol +v @me"_s << u"@me +v carol"_s << u"@ + -"_s;
    // The prefixes come back in rank order and not as sent: "+@alice" is kept as "@+" and listed
    // as "@alice", with the highest symbol in front.
    QTest::newRow("multi-prefix") << u"+@alice ~&carol bob"_s << u"~carol @alice bob"_s << u"~& @+ -"_s;
    QTest::newRow("named twice, prefixes merged") << u"bob @op +bob"_s << u"@op +bob"_s << u"@ +"_s;
    QTest::newRow("a symbol alone names nobody") << u"@ + x"_s << u"x"_s << u"-"_s;
    // The two compare as equal without case, so the exact text settles their order, and "B" comes
    // before "b".
    QTest::newRow("nicks differing in case are two") << u"Bob bob"_s << u"Bob bob"_s << u"- -"_s;
}

void TestMemberList::namesFillEachMembersPrefixes()
{
    QFETCH(QString, names);
    QFETCH(QString, entries);
    QFETCH(QString, prefixes);
    const ChannelMembers members = membersOf(names);
    QCOMPARE(members.entries(), words(entries));
    QStringList listed;
    // The result is compared word by word with the table, so this also checks that nicks() goes in
    // the same order as entries().
    for (const QString& nick : members.nicks())
        listed << (members.prefixesOf(nick).isEmpty() ? u"-"_s : members.prefixesOf(nick));
    QCOMPARE(listed, words(prefixes));
}

void TestMemberList::joinPlace_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<int>("row"); // -1: not added
    QTest::newRow("empty") << QString() << u"a"_s << 0;
    QTest::newRow("below every prefix") << u"~o &a @op %h +v"_s << u"b"_s << 5;
    // The row counts in the sorted list: the names become "@op +v bob dave", and Carol goes
    // between bob and dave at 3.
    QTest::newRow("between, case ignored") << u"+v @op bob dave"_s << u"Carol"_s << 3;
    QTest::newRow("first of the plain") << u"@op bob"_s << u"Alice"_s << 1;
    QTest::newRow("last") << u"a b"_s << u"zed"_s << 2;
    QTest::newRow("listed") << u"@bob"_s << u"bob"_s << -1;
    // A bare entry that differs only in case counts as the same member on a join. The next row
    // shows the limit: "@bob" has a prefix, so "Bob" is added beside it. Names read by assign()
    // follow neither rule and keep both spellings.
    QTest::newRow("listed bare but for case") << u"bob"_s << u"Bob"_s << -1;
    QTest::newRow("listed with a prefix but for case") << u"@bob"_s << u"Bob"_s << 1;
    QTest::newRow("no nick") << u"a"_s << QString() << -1;
}

void TestMemberList::joinPlace()
{
    QFETCH(QString, names);
    QFETCH(QString, nick);
    QFETCH(int, row);
    ChannelMembers members = membersOf(names);
    // The starting point is read back from the members, as the names in the table need not be in
    // sorted order.
    const QStringList before = members.entries();
    const ChannelMembers::Change change = members.add(nick);
    QCOMPARE(change.insertedAt, qsizetype(row));
    QCOMPARE(change.removedAt, qsizetype(-1));
    QStringList expected = before;
    if (row >= 0)
        expected.insert(row, nick);
    QCOMPARE(members.entries(), expected);
}

void TestMemberList::removeAndRename_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("afterRemove");
    QTest::addColumn<QString>("afterRename"); // nick renamed to "new"
    QTest::newRow("an op keeps its prefix") << u"@bob +v x"_s << u"bob"_s << u"+v x"_s << u"@new +v x"_s;
    QTest::newRow("a rename takes its place") << u"@op bob zed"_s << u"bob"_s << u"@op zed"_s << u"@op new zed"_s;
    // The entry shows just "@", but the "+" moves to the new nick as well. The new entry is then
    // placed by its name, so it changes from the row before "@a" or after it as the name demands.
    QTest::newRow("every prefix goes along") << u"@+bob @a"_s << u"bob"_s << u"@a"_s << u"@a @new"_s;
    QTest::newRow("nicks are compared exactly") << u"Bob"_s << u"bob"_s << u"Bob"_s << u"Bob"_s;
    QTest::newRow("not listed") << u"a b"_s << u"c"_s << u"a b"_s << u"a b"_s;
    // The nick already listed keeps its own prefixes, here none, and the "+" of the old one is
    // dropped with it.
    QTest::newRow("onto a listed nick, the old one goes") << u"+bob new"_s << u"bob"_s << u"new"_s << u"new"_s;
}

void TestMemberList::removeAndRename()
{
    QFETCH(QString, names);
    QFETCH(QString, nick);
    QFETCH(QString, afterRemove);
    QFETCH(QString, afterRename);

    ChannelMembers removed = membersOf(names);
    QStringList shown = removed.entries();
    const ChannelMembers::Change removal = removed.remove(nick);
    QCOMPARE(removed.entries(), words(afterRemove));
    // Whether a row went is read from the two columns as text, so a table row in which nothing is
    // removed must repeat its names letter for letter.
    QCOMPARE(removal.removedAt >= 0, afterRemove != names);
    follow(shown, removal);
    QCOMPARE(shown, removed.entries());

    ChannelMembers renamed = membersOf(names);
    shown = renamed.entries();
    const ChannelMembers::Change rename = renamed.rename(nick, u"new"_s);
    QCOMPARE(renamed.entries(), words(afterRename));
    // oldEntry names the row as it was, so it has to be looked up before follow() takes that row
    // out of the copy.
    if (rename.removedAt >= 0)
        QCOMPARE(rename.oldEntry, shown.at(rename.removedAt));
    follow(shown, rename);
    QCOMPARE(shown, renamed.entries());
    QCOMPARE(renamed.contains(nick), nick == u"new"_s || words(afterRename).contains(nick));
}

void TestMemberList::prefixChanges_data()
{
    QTest::addColumn<QString>("names");
    // The first character gives or takes, the second is the symbol, and the rest is the nick.
    // "-+bob" thus takes "+" from bob.
    QTest::addColumn<QString>("changes"); // "+@bob -+carol"
    QTest::addColumn<QString>("entries");
    QTest::newRow("op given") << u"@me bob carol"_s << u"+@carol"_s << u"@carol @me bob"_s;
    // A member keeps all its prefixes, not just the one on show. Taking "@" from "@+" leaves "+",
    // and the entry becomes "+bob" without a new list from the server.
    QTest::newRow("op taken, voice stays") << u"@+bob me"_s << u"-@bob"_s << u"+bob me"_s;
    QTest::newRow("voice taken under the op") << u"@+bob me"_s << u"-+bob"_s << u"@bob me"_s;
    // Prefixes are a set and not a count, so one removal undoes two grants.
    QTest::newRow("given twice, taken once") << u"bob"_s << u"+@bob +@bob -@bob"_s << u"bob"_s;
    QTest::newRow("owner over op") << u"@bob @amy"_s << u"+~bob"_s << u"~bob @amy"_s;
    QTest::newRow("not listed") << u"bob"_s << u"+@zed"_s << u"bob"_s;
    QTest::newRow("not the server's symbol") << u"bob"_s << u"+!bob"_s << u"bob"_s;
}

void TestMemberList::prefixChanges()
{
    QFETCH(QString, names);
    QFETCH(QString, changes);
    QFETCH(QString, entries);
    ChannelMembers members = membersOf(names);
    QStringList shown = members.entries();
    for (const QString& change : words(changes)) {
        follow(shown, members.setPrefix(change.mid(2), change.at(1), change.at(0) == u'+'));
        QCOMPARE(shown, members.entries());
    }
    QCOMPARE(members.entries(), words(entries));
}

// Against the order as a whole sort gives it: every event, its rows
// followed as the widget follows them.
void TestMemberList::eventsKeepTheOrderAWholeSortWould_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 42u, 2024u})
        QTest::newRow(qPrintable(u"seed %1"_s.arg(seed))) << seed;
}

void TestMemberList::eventsKeepTheOrderAWholeSortWould()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const QString symbols = MemberList::defaultSymbols();
    // Few nicks, in two cases, so events meet listed nicks and their case variants.
    const auto someNick = [&] {
        // Thirty numbers in two spellings make sixty possible nicks, few enough for 600 steps to
        // hit listed ones often.
        const QString nick = u"n%1"_s.arg(random.bounded(30));
        return random.bounded(3) == 0 ? nick.toUpper() : nick;
    };
    QMap<QString, QString> model; // nick -> prefixes
    const auto expected = [&] {
        QStringList entries;
        for (auto it = model.cbegin(); it != model.cend(); ++it) {
            QString highest;
            // The symbols run from highest to lowest, so the first one found is the one to show.
            // The model can therefore store its prefixes in any order.
            for (const QChar symbol : symbols) {
                if (it.value().contains(symbol) && highest.isEmpty())
                    highest = symbol;
            }
            entries << highest + it.key();
        }
        // userListLessThan() sees "N5" and "n5" as equal, and std::sort may leave equal elements
        // in any order. The exact nick breaks the tie, so there is one right answer to compare
        // with.
        std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
            if (MemberList::userListLessThan(a, b) || MemberList::userListLessThan(b, a))
                return MemberList::userListLessThan(a, b);
            return MemberList::nickOf(a) < MemberList::nickOf(b);
        });
        return entries;
    };

    ChannelMembers members;
    QStringList shown;
    for (int step = 0; step < 600; ++step) {
        const QString nick = someNick();
        // Out of ten, 0 to 2 join, 3 and 4 part, 5 and 6 rename, and 7 to 9 give or take a prefix.
        const int kind = random.bounded(10);
        ChannelMembers::Change change;
        if (kind < 3) {
            change = members.add(nick);
            // Listed, or listed bare but for case: nobody joins.
            bool listed = false;
            for (auto it = model.cbegin(); it != model.cend(); ++it)
                listed = listed || it.key() == nick
                    || (it.value().isEmpty() && it.key().compare(nick, Qt::CaseInsensitive) == 0);
            if (!listed)
                model.insert(nick, QString());
        } else if (kind < 5) {
            change = members.remove(nick);
            model.remove(nick);
        } else if (kind < 7) {
            const QString renamed = someNick();
            change = members.rename(nick, renamed);
            // Renaming an unlisted nick or a nick to itself changes nothing. A change of case
            // alone, "n5" to "N5", is a real rename, as the map's keys are compared exactly.
            if (model.contains(nick) && renamed != nick) {
                const QString prefixes = model.take(nick);
                if (!model.contains(renamed))
                    model.insert(renamed, prefixes);
            }
        } else {
            const QChar symbol = symbols.at(random.bounded(int(symbols.size())));
            const bool on = random.bounded(2) == 0;
            change = members.setPrefix(nick, symbol, on);
            if (model.contains(nick)) {
                QString& prefixes = model[nick];
                // Removing the symbol first keeps it from being stored twice when it is given
                // again.
                prefixes.remove(symbol);
                if (on)
                    prefixes.append(symbol);
            }
        }
        // The copy is never refreshed from the members, so one wrong row number would show in this
        // step or a later one.
        follow(shown, change);
        QCOMPARE(members.entries(), expected());
        QCOMPARE(shown, members.entries());
        for (auto it = model.cbegin(); it != model.cend(); ++it)
            QCOMPARE(members.entry(members.rowOf(it.key())), members.entryOf(it.key()));
    }
}

void TestMemberList::channelsHolding()
{
    MemberLists lists;
    lists.insert(u"#b"_s, words(u"@bob x"_s));
    lists.insert(u"#a"_s, words(u"+bob"_s));
    lists.insert(u"#c"_s, words(u"Bob bobby"_s));
    lists.insert(u"#d"_s, QStringList());
    // The inner parentheses keep the comma between the braces from splitting the macro's
    // arguments. The answer is sorted by channel name although "#b" went in first, and "#c" is
    // missing because "Bob" is another nick.
    QCOMPARE(lists.channelsHolding(u"bob"_s), (QStringList{u"#a"_s, u"#b"_s}));
    QCOMPARE(lists.channelsHolding(u"x"_s), QStringList{u"#b"_s});
    QCOMPARE(lists.channelsHolding(u"nobody"_s), QStringList());

    // The index follows every event.
    lists.add(u"#d"_s, u"bob"_s);
    // Nothing was inserted for "#e" before; adding a member is enough to create the channel's
    // list.
    lists.add(u"#e"_s, u"bob"_s);
    lists.remove(u"#a"_s, u"bob"_s);
    QCOMPARE(lists.channelsHolding(u"bob"_s), (QStringList{u"#b"_s, u"#d"_s, u"#e"_s}));
    lists.rename(u"#b"_s, u"bob"_s, u"robert"_s);
    QCOMPARE(lists.channelsHolding(u"robert"_s), QStringList{u"#b"_s});
    QCOMPARE(lists.channelsHolding(u"bob"_s), (QStringList{u"#d"_s, u"#e"_s}));
    // Inserting for a known channel replaces its list, so bob must leave the index for "#d" as
    // well. The remove() with one argument then drops the whole channel "#e".
    lists.insert(u"#d"_s, words(u"@zed"_s));
    lists.remove(u"#e"_s);
    QCOMPARE(lists.channelsHolding(u"bob"_s), QStringList());
    QCOMPARE(lists.channelsHolding(u"zed"_s), QStringList{u"#d"_s});
    QCOMPARE(lists.value(u"#d"_s), QStringList{u"@zed"_s});

    // Other symbols rank the lists anew; what is not a symbol there is part of no nick.
    lists.setPrefixSymbols(u"+"_s);
    QCOMPARE(lists.value(u"#b"_s), words(u"robert x"_s));
    lists.clear();
    QVERIFY(lists.isEmpty());
    // clear() takes back the symbols along with the lists; they were just "+" a few lines above.
    QCOMPARE(lists.prefixSymbols(), MemberList::defaultSymbols());
    QCOMPARE(lists.channelsHolding(u"x"_s), QStringList());
}

void TestMemberList::completionCandidates_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("candidates");
    // An own nick found among the entries stays at its place and is not added again at the end;
    // the next row has it missing and therefore last.
    QTest::newRow("prefixes go, own nick once") << u"@Op +v me"_s << u"me"_s << u"Op v me"_s;
    QTest::newRow("own nick last when not listed") << u"~a &b %c"_s << u"me"_s << u"a b c me"_s;
    QTest::newRow("no entries") << QString() << u"me"_s << u"me"_s;
    // Equality is judged after the prefix is gone, so "+a" and "a" are one candidate, kept where
    // the first stood.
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

// The model stays what a rebuild would make of the entries, and each
// change touches its rows, never the whole list. A channel lists each nick
// once; with few nicks the own one comes and goes among them.
void TestMemberList::completionFollowsRowByRow_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("fewNicks");
    for (quint32 seed : {7u, 8u, 99u}) {
        QTest::newRow(qPrintable(u"many nicks, seed %1"_s.arg(seed))) << seed << false;
        QTest::newRow(qPrintable(u"few nicks, seed %1"_s.arg(seed))) << seed << true;
    }
}

void TestMemberList::completionFollowsRowByRow()
{
    QFETCH(quint32, seed);
    QFETCH(bool, fewNicks);
    QRandomGenerator random(seed);
    // n0 and n1 are in the starting list, so counting on from 2 makes each picked nick a new one.
    int fresh = 2; // past the nicks listed at the start
    const auto pick = [&] { return fewNicks ? u"n%1"_s.arg(random.bounded(6)) : u"n%1"_s.arg(fresh++); };

    QStringListModel model;
    NickCompletion completion;
    QStringList nicks = {u"n0"_s, u"me"_s, u"n1"_s};
    QString own = u"me"_s;
    completion.reset(model, nicks, own);
    QCOMPARE(model.stringList(), MemberList::completionCandidates(nicks, own));
    // The spy is set up after the first reset(), so the count has to stay at zero from here on.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    for (int step = 0; step < 300; ++step) {
        const int kind = random.bounded(10);
        const QString nick = pick();
        // The guard keeps nicks unique. When it fails for a listed nick, the chain falls through
        // to the next branch, and the join turns into a part; with few nicks that keeps the list
        // short.
        if (kind < 4 && !nicks.contains(nick)) {
            const qsizetype at = random.bounded(int(nicks.size()) + 1);
            nicks.insert(at, nick);
            completion.moved(model, -1, at, nick, nicks.contains(own));
        } else if (kind < 7 && !nicks.isEmpty()) {
            const qsizetype at = random.bounded(int(nicks.size()));
            nicks.removeAt(at);
            completion.moved(model, at, -1, QString(), nicks.contains(own));
        } else if (kind < 9 && !nicks.isEmpty() && !nicks.contains(nick)) {
            const qsizetype from = random.bounded(int(nicks.size()));
            nicks.removeAt(from);
            // The target row is drawn after the removal and may equal the size, which means the
            // end. It is counted like insertedAt in follow().
            const qsizetype to = random.bounded(int(nicks.size()) + 1);
            nicks.insert(to, nick);
            completion.moved(model, from, to, nick, nicks.contains(own));
        } else if (kind == 9) {
            // "me" is listed at the start only and can't be picked again, so once it has gone,
            // choosing it tests an own nick that stands after the entries.
            own = random.bounded(2) ? u"me"_s : pick();
            completion.setOwnNick(model, own, nicks.contains(own));
        }
        QCOMPARE(model.stringList(), MemberList::completionCandidates(nicks, own));
        QCOMPARE(resets.count(), 0);
    }
}

QTEST_GUILESS_MAIN(TestMemberList)
#include "tst_memberlist.moc"
