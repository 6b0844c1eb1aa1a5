// WHOIS answers from the server, collected per nick and printed as one
// block into the tab the lookup was asked from.

#include "WindowFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

class TestWhois : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void printedAsOneBlock_data();
    void printedAsOneBlock();
    void answerBeforeAnyLookupGoesToServer();
    void closedTargetTabIsReopened();
    void placeholdersInValuesArePrintedAsTheyStand();

private:
    // The lines a tab printed since `from`, each as typed: a tab with a nick
    // column sets the text off from the empty nick cell by a space.
    QStringList printed(const QString& tab, int from);
    // Opens the tab, as the tab a lookup is asked from, and returns how
    // many lines it held before the answer.
    int askFrom(const QString& tab);
    void send(const QStringList& lines);
};

void TestWhois::init()
{
    startWindow();
    connectAs(u"me"_s);
}

void TestWhois::cleanup()
{
    stopWindow();
}

QStringList TestWhois::printed(const QString& tab, int from)
{
    QStringList lines = A::lineTexts(*m_window, tab).mid(from);
    if (tab != u"Server"_s) {
        for (QString& line : lines) {
            if (line.startsWith(u' '))
                line.remove(0, 1);
        }
    }
    return lines;
}

int TestWhois::askFrom(const QString& tab)
{
    m_window->appendMessageToTab(tab, u"hello"_s, u"bob"_s, false);
    A::whoisTargetTab(*m_window) = tab;
    return int(A::lineTexts(*m_window, tab).size());
}

void TestWhois::send(const QStringList& lines)
{
    for (const QString& line : lines)
        m_server->sendLine(line);
}

void TestWhois::printedAsOneBlock_data()
{
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("expected");

    const QString user = u":srv 311 me alice u h * :Alice A"_s;
    const QString server = u":srv 312 me alice irc.test :Test server"_s;
    const QString idle = u":srv 317 me alice 42 1700000000 :seconds idle, signon time"_s;
    const QString channels = u":srv 319 me alice :@#a #b"_s;
    const QString away = u":srv 301 me alice :gone fishing"_s;
    const QString oper = u":srv 313 me alice :is an IRC operator"_s;
    const QString end = u":srv 318 me alice :End of WHOIS list"_s;

    const QString whoisLine = u"*** WHOIS alice: u@h (Alice A)"_s;
    const QString usingLine = u"*** alice is using irc.test (Test server)"_s;
    const QString idleLine = u"*** alice idle 42s, signed on 1700000000"_s;
    const QString channelsLine = u"*** alice on channels: @#a #b"_s;

    QTest::newRow("complete, no operator, not away")
        << QStringList{user, server, channels, idle, end}
        << QStringList{whoisLine, usingLine, idleLine, channelsLine};
    QTest::newRow("operator and away, in the block's order whatever the replies' order")
        << QStringList{user, channels, server, away, oper, idle, end}
        << QStringList{whoisLine, u"*** alice is an IRC operator"_s, usingLine, idleLine, channelsLine,
                       u"*** alice is away: gone fishing"_s};
    QTest::newRow("no idle reply, no channels") << QStringList{user, server, end}
                                                << QStringList{whoisLine, usingLine};
    QTest::newRow("idle 0 is printed")
        << QStringList{user, server, u":srv 317 me alice 0 1700000000 :seconds idle"_s, end}
        << QStringList{whoisLine, usingLine, u"*** alice idle 0s, signed on 1700000000"_s};
    QTest::newRow("a second channels reply replaces the first")
        << QStringList{user, u":srv 319 me alice :#a"_s, u":srv 319 me alice :#b #c"_s, server, end}
        << QStringList{whoisLine, usingLine, u"*** alice on channels: #b #c"_s};
    QTest::newRow("a user reply drops an away reply kept from before")
        << QStringList{u":srv 301 me alice :old reason"_s, user, server, end}
        << QStringList{whoisLine, usingLine};
    QTest::newRow("an end without a user reply prints what was kept")
        << QStringList{u":srv 301 me alice :old reason"_s, end}
        << QStringList{u"*** WHOIS alice: @ ()"_s, u"*** alice is using  ()"_s,
                       u"*** alice is away: old reason"_s};
    QTest::newRow("no such nick")
        << QStringList{u":srv 401 me ghost :No such nick/channel"_s, u":srv 318 me ghost :End of WHOIS list"_s}
        << QStringList{u"*** WHOIS ghost: @ ()"_s, u"*** ghost is using  ()"_s};
}

void TestWhois::printedAsOneBlock()
{
    QFETCH(QStringList, replies);
    QFETCH(QStringList, expected);

    const int before = askFrom(u"#a"_s);
    send(replies);
    QTRY_COMPARE(printed(u"#a"_s, before), expected);
    // The record goes with its end reply; the target stays for later answers.
    QVERIFY(A::whoisData(*m_window).isEmpty());
    QCOMPARE(A::whoisTargetTab(*m_window), u"#a"_s);
}

// For instance a WHOIS typed as a raw line right after start.
void TestWhois::answerBeforeAnyLookupGoesToServer()
{
    QCOMPARE(A::whoisTargetTab(*m_window), u"Server"_s);
    const int before = int(A::lineTexts(*m_window, u"Server"_s).size());
    send({u":srv 311 me alice u h * :Alice A"_s, u":srv 312 me alice irc.test :Test server"_s,
          u":srv 318 me alice :End of WHOIS list"_s});
    QTRY_COMPARE(printed(u"Server"_s, before),
                 (QStringList{u"*** WHOIS alice: u@h (Alice A)"_s, u"*** alice is using irc.test (Test server)"_s}));
}

void TestWhois::closedTargetTabIsReopened()
{
    askFrom(u"#a"_s);
    A::closeTab(*m_window, A::indexOf(*m_window, u"#a"_s));
    QVERIFY(!A::tabs(*m_window).contains(u"#a"_s));

    send({u":srv 311 me alice u h * :Alice A"_s, u":srv 312 me alice irc.test :Test server"_s,
          u":srv 318 me alice :End of WHOIS list"_s});
    QTRY_VERIFY(A::tabs(*m_window).contains(u"#a"_s));
    QVERIFY(A::tabNames(*m_window).contains(u"#a"_s));
    // A fresh page: the closed tab's history went with it.
    QCOMPARE(printed(u"#a"_s, 0),
             (QStringList{u"*** WHOIS alice: u@h (Alice A)"_s, u"*** alice is using irc.test (Test server)"_s}));
}

// Filling a line one placeholder at a time would fill a "%2" in the nick
// again with the idle time.
void TestWhois::placeholdersInValuesArePrintedAsTheyStand()
{
    const int before = askFrom(u"#a"_s);
    send({u":srv 311 me x%2y %1u h%3 * :100%1 real"_s, u":srv 313 me x%2y :is an IRC operator"_s,
          u":srv 312 me x%2y irc.test :info %1"_s, u":srv 317 me x%2y 7 %2 :seconds idle"_s,
          u":srv 319 me x%2y :#p%1"_s, u":srv 301 me x%2y :back at %2"_s, u":srv 318 me x%2y :End"_s});
    QTRY_COMPARE(printed(u"#a"_s, before),
                 (QStringList{u"*** WHOIS x%2y: %1u@h%3 (100%1 real)"_s, u"*** x%2y is an IRC operator"_s,
                              u"*** x%2y is using irc.test (info %1)"_s, u"*** x%2y idle 7s, signed on %2"_s,
                              u"*** x%2y on channels: #p%1"_s, u"*** x%2y is away: back at %2"_s}));
}

QTEST_MAIN(TestWhois)
#include "tst_whois.moc"
