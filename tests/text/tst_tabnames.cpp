// Tab names: their kinds, and the names of private tabs whose peers are
// called like the fixed tabs.

#include "TabNames.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTabNames : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void privateTabs_data();
    void privateTabs();
};

void TestTabNames::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("channel");
    QTest::addColumn<bool>("isPrivate");
    QTest::newRow("Server") << u"Server"_s << false << false;
    QTest::newRow("List") << u"List"_s << false << false;
    QTest::newRow("channel") << u"#a"_s << true << false;
    QTest::newRow("nick") << u"bob"_s << false << true;
    QTest::newRow("other case of Server") << u"server"_s << false << true;
    QTest::newRow("peer List") << TabNames::privateTab(u"List"_s) << false << true;
    QTest::newRow("peer Server") << TabNames::privateTab(u"Server"_s) << false << true;
}

void TestTabNames::kinds()
{
    QFETCH(QString, name);
    QTEST(TabNames::isChannel(name), "channel");
    QTEST(TabNames::isPrivate(name), "isPrivate");
}

// A private tab's name gives back the nick it talks to; only the fixed
// names need a name of their own, and that name is no nick nor channel.
void TestTabNames::privateTabs_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("sameName");
    QTest::newRow("bob") << u"bob"_s << true;
    QTest::newRow("server") << u"server"_s << true;
    QTest::newRow("LIST") << u"LIST"_s << true;
    QTest::newRow("channel") << u"#List"_s << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("List") << u"List"_s << false;
    QTest::newRow("Server") << u"Server"_s << false;
}

void TestTabNames::privateTabs()
{
    QFETCH(QString, nick);
    QFETCH(bool, sameName);
    const QString tab = TabNames::privateTab(nick);
    QCOMPARE(tab == nick, sameName);
    QCOMPARE(TabNames::peerOf(tab), nick);
    if (!sameName) {
        QVERIFY(tab != TabNames::server() && tab != TabNames::list());
        QVERIFY(tab.contains(u' ')); // so it cannot be a nick or a channel
    }
    // What merely looks like such a name is taken as it stands.
    const QString lookalike = u"bob"_s + tab.mid(nick.size());
    QCOMPARE(TabNames::peerOf(lookalike), lookalike);
}

QTEST_APPLESS_MAIN(TestTabNames)
#include "tst_tabnames.moc"
