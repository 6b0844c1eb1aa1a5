// What each engine event prints, without a window: the tab, the text, the
// sender and whether it is an event line.

#include "ChatFormat.h"
#include "EventLines.h"
#include "TabNames.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(EventLine)

namespace {

EventLine eventLine(const QString& tab, const QString& text, const QString& sender)
{
    return {tab, text, sender, true};
}

EventLine messageLine(const QString& tab, const QString& text, const QString& sender)
{
    return {tab, text, sender, false};
}

} // namespace

namespace QTest {
template<>
char* toString(const EventLine& line)
{
    return QTest::toString(u"[%1] %2 %3 %4%5"_s.arg(line.tab, line.sender, line.isEvent ? u"*"_s : u">"_s, line.text,
                                                     line.ownEvent ? u" (own)"_s : QString()));
}
} // namespace QTest

class TestEventLines : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void noticeSenders_data();
    void noticeSenders();
};

void TestEventLines::lines_data()
{
    QTest::addColumn<EventLine>("made");
    QTest::addColumn<EventLine>("expected");

    QTest::newRow("channel message")
        << EventLines::message(u"bob"_s, u"#a"_s, u"hi"_s, u"me"_s) << messageLine(u"#a"_s, u"hi"_s, u"bob"_s);
    QTest::newRow("private message")
        << EventLines::message(u"bob"_s, u"me"_s, u"hi"_s, u"me"_s) << messageLine(u"bob"_s, u"hi"_s, u"bob"_s);
    // The fixed tabs keep their names: a peer called like one has a tab of its own.
    for (const QString& nick : {u"List"_s, u"Server"_s}) {
        const QString tab = TabNames::privateTab(nick);
        QTest::addRow("private message from %s", qPrintable(nick))
            << EventLines::message(nick, nick, u"hi"_s, u"me"_s) << messageLine(tab, u"hi"_s, nick);
        QTest::addRow("private message from %s, to the own nick", qPrintable(nick))
            << EventLines::message(nick, u"me"_s, u"hi"_s, u"me"_s) << messageLine(tab, u"hi"_s, nick);
        QTest::addRow("%s back online", qPrintable(nick))
            << EventLines::backOnline(tab) << eventLine(tab, u"is back online"_s, nick);
        QTest::addRow("%s quits", qPrintable(nick))
            << EventLines::quitPrivate(tab, u"bye"_s) << eventLine(tab, u"quit (bye)"_s, nick);
        QTest::addRow("%s gone, watched", qPrintable(nick))
            << EventLines::watchStatus(tab, false) << eventLine(tab, u"quit (WATCH)"_s, nick);
    }
    QTest::newRow("join") << EventLines::joined(u"bob"_s, u"#a"_s) << eventLine(u"#a"_s, u"joined #a"_s, u"bob"_s);
    QTest::newRow("part") << EventLines::left(u"bob"_s, u"#a"_s, u"bye"_s)
                          << eventLine(u"#a"_s, u"left #a (bye)"_s, u"bob"_s);
    QTest::newRow("part without a reason")
        << EventLines::left(u"bob"_s, u"#a"_s, QString()) << eventLine(u"#a"_s, u"left #a ()"_s, u"bob"_s);
    // Filled in one pass: what a value holds is never filled again.
    QTest::newRow("part, placeholders in the values")
        << EventLines::left(u"bob"_s, u"#100%2"_s, u"50%1 off"_s)
        << eventLine(u"#100%2"_s, u"left #100%2 (50%1 off)"_s, u"bob"_s);
    QTest::newRow("nick change") << EventLines::renamed(u"#a"_s, u"bob"_s, u"robert"_s)
                                 << eventLine(u"#a"_s, u"is now known as robert"_s, u"bob"_s);
    QTest::newRow("own nick change") << EventLines::renamed(u"#a"_s, u"me"_s, u"me2"_s, true)
                                     << EventLine{u"#a"_s, u"is now known as me2"_s, u"me"_s, true, true};
    QTest::newRow("quit") << EventLines::quit(u"#a"_s, u"bob"_s, u"Ping timeout"_s)
                          << eventLine(u"#a"_s, u"quit (Ping timeout)"_s, u"bob"_s);
    QTest::newRow("kick") << EventLines::kicked(u"#a%1"_s, u"bob"_s, u"op%2"_s, u"flood %1"_s)
                          << eventLine(u"#a%1"_s, u"was kicked by op%2 (flood %1)"_s, u"bob"_s);
    QTest::newRow("topic change") << EventLines::topicChanged(u"alice"_s, u"#a"_s, u"news at %1"_s)
                                  << eventLine(u"#a"_s, u"changed the topic to news at %1"_s, u"alice"_s);
    QTest::newRow("mode change") << EventLines::modeChanged(u"op"_s, u"#a"_s, u"+ov-b bob bob x%1!*@*"_s)
                                 << eventLine(u"#a"_s, u"sets mode +ov-b bob bob x%1!*@*"_s, u"op"_s);
    QTest::newRow("back online") << EventLines::backOnline(u"Bob"_s) << eventLine(u"Bob"_s, u"is back online"_s, u"Bob"_s);
    QTest::newRow("quit, private") << EventLines::quitPrivate(u"Bob"_s, u"bye"_s)
                                   << eventLine(u"Bob"_s, u"quit (bye)"_s, u"Bob"_s);
    QTest::newRow("watch, online") << EventLines::watchStatus(u"Bob"_s, true)
                                   << eventLine(u"Bob"_s, u"is back online"_s, u"Bob"_s);
    QTest::newRow("watch, offline") << EventLines::watchStatus(u"Bob"_s, false)
                                    << eventLine(u"Bob"_s, u"quit (WATCH)"_s, u"Bob"_s);
    QTest::newRow("channel notice") << EventLines::notice(u"alice"_s, u"#a"_s, u"hello"_s, QString())
                                    << messageLine(u"#a"_s, u"hello"_s, u"-alice-"_s);
    QTest::newRow("notice, private tab open")
        << EventLines::notice(u"alice"_s, u"alice"_s, u"psst"_s, u"Alice"_s)
        << messageLine(u"Alice"_s, u"psst"_s, u"-alice-"_s);
    QTest::newRow("notice, no private tab")
        << EventLines::notice(u"NickServ"_s, u"NickServ"_s, u"This nickname is registered"_s, QString())
        << messageLine(u"Server"_s, u"-NickServ- This nickname is registered"_s, u"-NickServ-"_s);
    QTest::newRow("notice to Server, placeholders in the text")
        << EventLines::notice(u"x%2"_s, u"x%2"_s, u"100%1"_s, QString())
        << messageLine(u"Server"_s, u"-x%2- 100%1"_s, u"-x%2-"_s);
}

void TestEventLines::lines()
{
    QFETCH(EventLine, made);
    QFETCH(EventLine, expected);
    QCOMPARE(made, expected);
}

// A notice's "-nick-" sender is seen through: the own one is the user's
// line, another's in a private tab calls for attention like any private line.
void TestEventLines::noticeSenders_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("pending");
    QTest::addColumn<bool>("own");
    QTest::newRow("own") << u"-me-"_s << QString() << true;
    QTest::newRow("own, other case") << u"-ME-"_s << QString() << true;
    QTest::newRow("the nick asked for") << u"-me2-"_s << u"me2"_s << true;
    QTest::newRow("another") << u"-bob-"_s << QString() << false;
    QTest::newRow("dashes only") << u"--"_s << QString() << false;
    QTest::newRow("a plain nick") << u"me"_s << QString() << true;
}

void TestEventLines::noticeSenders()
{
    QFETCH(QString, sender);
    QFETCH(QString, pending);
    QFETCH(bool, own);
    QCOMPARE(isOwnLine(sender, u"me"_s, pending), own);
    const Attention expected = own ? Attention::None : Attention::Private;
    QCOMPARE(lineAttention(u"bob"_s, sender, u"psst"_s, own, u"me"_s), expected);
}

QTEST_GUILESS_MAIN(TestEventLines)
#include "tst_eventlines.moc"
