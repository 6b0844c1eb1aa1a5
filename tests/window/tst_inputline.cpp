// The input line against the fake server: what a submitted line writes, what
// it shows, and what stays in the line when it could not be sent.

#include "InputLineFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QTest>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

// Each test submits text through submit() and then compares two sides: written(), the lines that
// reached the fake server since it was last asked, and linesOf(tab), the text a tab shows.
// MainWindowTestAccess, short name A, reads or changes window state that neither side shows, such
// as the away flag, the pending nick and the autojoin list. A check on written() often stands
// before a check on a tab because some tab lines appear only by the time it returns, so reordering
// the two can break a test.
class TestInputLine : public QObject, protected InputLineFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commands_data();
    void commands();
    void whoisTargetsTheCurrentTab();
    void autojoinToggles();
    void listOnceRegistered();
    void listBeforeRegistration();
    void awayAndBackAreAnnounced();
    void announcementSkipsAClosedTab();
    void nickWhileAwayComesBackSilently();
    void pastedLinesAreSentInOrder();
    void refusedLineStays_data();
    void refusedLineStays();
    void lineTypedWhileDisconnectedStays();
    void returnInTheCompletionPopup_data();
    void returnInTheCompletionPopup();
    void refusedNickChangeIsForgotten_data();
    void refusedNickChangeIsForgotten();
};

// Qt Test calls this before each data row as well as before each plain test, so tabs, away state
// and autojoin entries do not carry over from one row to the next.
void TestInputLine::init()
{
    // Connected does not mean registered here: tests that need a completed registration call
    // registerAs() themselves, and listBeforeRegistration() relies on it not having happened.
    startConnected();
}

void TestInputLine::cleanup()
{
    // Runs after a failed check too, so a test may return early without stopping the window
    // itself.
    stopWindow();
}

void TestInputLine::commands_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("wire");
    // Kept apart from "tab" because the answer may appear elsewhere: /away is reported in
    // "Server", and /m shows its text in the tab of the person addressed.
    QTest::addColumn<QString>("shownIn");
    QTest::addColumn<QStringList>("shown");

    const QString chan = u"#chan"_s;
    const QString server = u"Server"_s;
    // Outer blanks are cut before sending, so "  hello  " goes out as "hello". The single blank in
    // the shown " hello" belongs to the display, as the next row has it too for "hi".
    QTest::newRow("chat text") << chan << u"  hello  "_s << QStringList{u"PRIVMSG #chan :hello"_s} << chan
                               << QStringList{u" hello"_s};
    QTest::newRow("chat text in a private tab") << u"bob"_s << u"hi"_s << QStringList{u"PRIVMSG bob :hi"_s}
                                                << u"bob"_s << QStringList{u" hi"_s};
    QTest::newRow("chat text in Server") << server << u"hello"_s << QStringList() << server
                                         << QStringList{u"Cannot send messages to Server tab."_s};
    // The word after the slash is empty here, so the message ends right after the colon and its
    // blank.
    QTest::newRow("slash alone") << chan << u"/"_s << QStringList() << chan
                                 << QStringList{u" Unknown command: "_s};
    // The command word is lower-cased before it is looked up and reported. An unknown word is not
    // passed on to the server; only /raw does that.
    QTest::newRow("unknown word") << chan << u"/QUIT bye"_s << QStringList() << chan
                                  << QStringList{u" Unknown command: quit"_s};
    QTest::newRow("join adds #") << chan << u"/JOIN linux"_s << QStringList{u"JOIN #linux"_s} << chan
                                 << QStringList();
    // Only the first argument counts, and a name that already has its # does not get a second one:
    // "#a #b" gives "JOIN #a".
    QTest::newRow("j, first channel only") << server << u"/j #a #b"_s << QStringList{u"JOIN #a"_s} << server
                                           << QStringList();
    QTest::newRow("join alone") << chan << u"/join"_s << QStringList() << chan
                                << QStringList{u" Unknown command: join"_s};
    // A short form that lacks its argument is reported under the long name, so /j says "join".
    QTest::newRow("j alone") << chan << u"/j"_s << QStringList() << chan
                             << QStringList{u" Unknown command: join"_s};
    // The channel comes from the current tab and the reason is fixed; "something" is used for
    // neither.
    QTest::newRow("part ignores arguments") << chan << u"/part something"_s
                                            << QStringList{u"PART #chan :Leaving"_s} << chan << QStringList();
    QTest::newRow("part in Server") << server << u"/part"_s << QStringList{u"PART Server :Leaving"_s} << server
                                    << QStringList();
    QTest::newRow("p in a private tab") << u"bob"_s << u"/p"_s << QStringList{u"PART bob :Leaving"_s} << u"bob"_s
                                        << QStringList();
    QTest::newRow("nick") << chan << u"/nick other"_s << QStringList{u"NICK other"_s} << chan << QStringList();
    QTest::newRow("n alone") << chan << u"/n"_s << QStringList() << chan
                             << QStringList{u" Unknown command: nick"_s};
    // The first word is the target and the whole rest is the text, inner blanks included. The echo
    // goes to the tab "bob", although the line was typed in "#chan".
    QTest::newRow("m opens the tab") << chan << u"/m bob hello there"_s
                                     << QStringList{u"PRIVMSG bob :hello there"_s} << u"bob"_s
                                     << QStringList{u" hello there"_s};
    QTest::newRow("msg without text") << chan << u"/msg bob"_s << QStringList() << chan
                                      << QStringList{u" Unknown command: msg"_s};
    QTest::newRow("raw") << chan << u"/raw MODE #chan +m"_s << QStringList{u"MODE #chan +m"_s} << chan
                         << QStringList();
    QTest::newRow("raw alone") << chan << u"/raw"_s << QStringList() << chan
                               << QStringList{u" Unknown command: raw"_s};
    // Without a reason the word "Away" is sent, since AWAY with no parameter is how a client says
    // it is back, as the /back rows show.
    QTest::newRow("away") << chan << u"/away"_s << QStringList{u"AWAY :Away"_s} << server
                          << QStringList{u"*** You are marked as away (Away)"_s};
    // The "%2" must come through literally. If the reason were put into a text with one
    // QString::arg() call and another followed, the second could take it for a placeholder.
    QTest::newRow("a with a reason") << chan << u"/a  gone 100%2 "_s << QStringList{u"AWAY :gone 100%2"_s}
                                     << server << QStringList{u"*** You are marked as away (gone 100%2)"_s};
    // The command does not look at the away state first: the bare AWAY is written and the notice
    // shown even when the user was not away.
    QTest::newRow("back while not away") << chan << u"/back"_s << QStringList{u"AWAY"_s} << server
                                         << QStringList{u"*** You are back"_s};
    QTest::newRow("b") << chan << u"/b"_s << QStringList{u"AWAY"_s} << server
                       << QStringList{u"*** You are back"_s};
    QTest::newRow("whois") << chan << u"/whois bob"_s << QStringList{u"WHOIS bob"_s} << chan << QStringList();
    QTest::newRow("w") << chan << u"/w bob"_s << QStringList{u"WHOIS bob"_s} << chan << QStringList();
    QTest::newRow("wc") << chan << u"/wc bob"_s << QStringList{u"WHOIS bob"_s} << chan << QStringList();
    QTest::newRow("w alone") << chan << u"/w"_s << QStringList() << chan
                             << QStringList{u" Unknown command: whois"_s};
    QTest::newRow("autojoin") << chan << u"/autojoin linux"_s << QStringList() << server
                              << QStringList{u"*** Added #linux to autojoin list"_s};
    QTest::newRow("autojoin alone") << chan << u"/autojoin"_s << QStringList() << chan
                                    << QStringList{u" Unknown command: autojoin"_s};
    // The wire carries the password as typed while the tab shows only asterisks, so both columns
    // are needed: masking too early would send the asterisks.
    QTest::newRow("identify to NickServ") << chan << u"/msg NickServ IDENTIFY s3cret"_s
                                          << QStringList{u"PRIVMSG NickServ :IDENTIFY s3cret"_s} << u"NickServ"_s
                                          << QStringList{u" IDENTIFY ********"_s};
    // The same masking for plain chat typed in the service's own tab. It must not depend on letter
    // case, either of the tab name or of the command word, and one run of asterisks covers the
    // password and the e-mail address together.
    QTest::newRow("register in the nickserv tab")
        << u"nickserv"_s << u"register s3cret me@example.org"_s
        << QStringList{u"PRIVMSG nickserv :register s3cret me@example.org"_s} << u"nickserv"_s
        << QStringList{u" register ********"_s};
}

void TestInputLine::commands()
{
    QFETCH(QString, tab);
    QFETCH(QString, typed);
    QFETCH(QString, shownIn);
    A::selectTab(*m_window, tab);
    // Guards the row itself: if the tab had not come to the front, the line would be tried in
    // another one and the later checks would mislead.
    QCOMPARE(A::currentTab(*m_window), tab);
    // Called for its side effect: it takes away what has been written so far, leaving only the
    // row's own output for the check below.
    written();
    // The tab may already hold lines, as "Server" can after connecting. Remembering the count lets
    // mid(before) pick out the new ones.
    const qsizetype before = linesOf(shownIn).size();

    submit(typed);
    QTEST(written(), "wire");
    QTEST(linesOf(shownIn).mid(before), "shown");
    // The line is emptied even after an unknown command or a message refused in "Server";
    // refusedLineStays() covers the lines that must remain.
    QCOMPARE(input()->text(), QString());
}

// The tab is noted anew by each request: the second /whois moves the target from "#chan" to
// "alice". Nothing about it goes over the wire, where both requests read the same.
void TestInputLine::whoisTargetsTheCurrentTab()
{
    A::selectTab(*m_window, u"#chan"_s);
    submit(u"/whois bob"_s);
    QCOMPARE(A::whoisTargetTab(*m_window), u"#chan"_s);
    A::selectTab(*m_window, u"alice"_s);
    submit(u"/wc bob"_s);
    QCOMPARE(A::whoisTargetTab(*m_window), u"alice"_s);
    QCOMPARE(written(), (QStringList{u"WHOIS bob"_s, u"WHOIS bob"_s}));
}

// One command both adds and removes, and it compares names exactly: "#Linux" is added beside
// "#linux", and the third line takes out only the entry with the same letters.
void TestInputLine::autojoinToggles()
{
    submit(u"/autojoin linux"_s);
    QCOMPARE(A::autojoinChannels(*m_window), QStringList{u"#linux"_s});
    submit(u"/autojoin #Linux"_s);
    QCOMPARE(A::autojoinChannels(*m_window), (QStringList{u"#linux"_s, u"#Linux"_s}));
    submit(u"/autojoin #linux"_s);
    QCOMPARE(A::autojoinChannels(*m_window), QStringList{u"#Linux"_s});
    QCOMPARE(linesOf(u"Server"_s).mid(linesOf(u"Server"_s).size() - 3),
             (QStringList{u"*** Added #linux to autojoin list"_s, u"*** Added #Linux to autojoin list"_s,
                          u"*** Removed #linux from autojoin list"_s}));
    // The connection's own configuration must follow the window's list; checking only the window
    // would miss a change that was not handed on.
    QCOMPARE(irc()->serverConfig().autojoin, QStringList{u"#Linux"_s});
}

void TestInputLine::listOnceRegistered()
{
    registerAs(u"me"_s);
    A::selectTab(*m_window, u"#chan"_s);
    submit(u"/list"_s);
    QCOMPARE(written(), QStringList{u"LIST"_s});
    QCOMPARE(A::currentTab(*m_window), u"List"_s);

    // Again from another tab: the one "List" tab comes back to the front.
    A::selectTab(*m_window, u"#chan"_s);
    submit(u"/l"_s);
    // The second /list asks the server again and does not merely show the earlier tab.
    QCOMPARE(written(), QStringList{u"LIST"_s});
    QCOMPARE(A::currentTab(*m_window), u"List"_s);
    QCOMPARE(A::tabNames(*m_window).count(u"List"_s), 1);
}

// The refusal must have no side effects: nothing is written, no "List" tab is opened and the
// current tab keeps the front.
void TestInputLine::listBeforeRegistration()
{
    A::selectTab(*m_window, u"#chan"_s);
    submit(u"/list"_s);
    QCOMPARE(written(), QStringList());
    QCOMPARE(linesOf(u"Server"_s).constLast(),
             u"*** Please wait for registration to complete before using /list."_s);
    QVERIFY(!A::tabs(*m_window).contains(u"List"_s));
    QCOMPARE(A::currentTab(*m_window), u"#chan"_s);
}

// The per-tab lines come after the command has been handled, in every
// conversation but "Server" and "List", with the reason as it is then.
void TestInputLine::awayAndBackAreAnnounced()
{
    registerAs(u"me"_s);
    // The tabs have to exist before /away, as the test looks for the line in conversations already
    // open. "List" is among them to show that it is left out.
    for (const QString& tab : {u"#a"_s, u"bob"_s, u"List"_s})
        A::selectTab(*m_window, tab);
    A::selectTab(*m_window, u"#a"_s);

    submit(u"/away lunch"_s);
    // Still empty directly after submit(), which pins the delay. The lines are there only after
    // the written() call further down.
    QCOMPARE(linesOf(u"#a"_s), QStringList());
    QVERIFY(A::isAway(*m_window));
    QCOMPARE(A::awayMessage(*m_window), u"lunch"_s);
    QCOMPARE(A::awayAction(*m_window)->text(), u"Unmark Away"_s);
    QCOMPARE(written(), QStringList{u"AWAY :lunch"_s});
    QCOMPARE(linesOf(u"#a"_s), QStringList{u" is away (lunch)"_s});
    QCOMPARE(linesOf(u"bob"_s), QStringList{u" is away (lunch)"_s});

    submit(u"/back"_s);
    QVERIFY(!A::isAway(*m_window));
    // Coming back clears the reason too, so an old "lunch" cannot turn up the next time.
    QCOMPARE(A::awayMessage(*m_window), QString());
    QCOMPARE(A::awayAction(*m_window)->text(), u"Marked Away..."_s);
    QCOMPARE(written(), QStringList{u"AWAY"_s});
    QCOMPARE(linesOf(u"#a"_s), (QStringList{u" is away (lunch)"_s, u" is back"_s}));
    QCOMPARE(linesOf(u"bob"_s), (QStringList{u" is away (lunch)"_s, u" is back"_s}));
    QCOMPARE(linesOf(u"Server"_s).mid(linesOf(u"Server"_s).size() - 2),
             (QStringList{u"*** You are marked as away (lunch)"_s, u"*** You are back"_s}));
    QVERIFY(A::tabs(*m_window).contains(u"List"_s));
    // The "List" tab is still open but has no text view, so an announcement that expects one for
    // each tab would fail here.
    QVERIFY(!A::view(*m_window, u"List"_s));
}

// Uses the gap between the command and its announcement: a tab is closed after submit() but before
// written() lets the announcement through. The remaining tab still gets its line.
void TestInputLine::announcementSkipsAClosedTab()
{
    A::selectTab(*m_window, u"bob"_s);
    A::selectTab(*m_window, u"#a"_s);
    submit(u"/away"_s);
    A::closeTab(*m_window, A::indexOf(*m_window, u"bob"_s));
    QCOMPARE(written(), QStringList{u"AWAY :Away"_s});
    QCOMPARE(linesOf(u"#a"_s), QStringList{u" is away (Away)"_s});
    // Both the tab map and the visible names are checked, so an announcement that opened the
    // closed conversation again would be caught in either place.
    QVERIFY(!A::tabs(*m_window).contains(u"bob"_s));
    QVERIFY(!A::tabNames(*m_window).contains(u"bob"_s));

    A::selectTab(*m_window, u"carol"_s);
    A::selectTab(*m_window, u"#a"_s);
    submit(u"/back"_s);
    // The same gap on the way back, with a tab that was opened only after /away.
    A::closeTab(*m_window, A::indexOf(*m_window, u"carol"_s));
    QCOMPARE(written(), QStringList{u"AWAY"_s});
    QCOMPARE(linesOf(u"#a"_s), (QStringList{u" is away (Away)"_s, u" is back"_s}));
    QVERIFY(!A::tabs(*m_window).contains(u"carol"_s));
}

void TestInputLine::nickWhileAwayComesBackSilently()
{
    A::selectTab(*m_window, u"#a"_s);
    goAway();
    // Taken after going away, so the later comparison fails if even one line, such as " is back",
    // is added to the tab.
    const QStringList announced = linesOf(u"#a"_s);

    submit(u"/nick other"_s);
    // The order matters: the away state is lifted first, and the nick change follows.
    QCOMPARE(written(), (QStringList{u"AWAY"_s, u"NICK other"_s}));
    QCOMPARE(linesOf(u"Server"_s).constLast(), u"*** You are back"_s);
    QCOMPARE(linesOf(u"#a"_s), announced);
    QVERIFY(!A::isAway(*m_window));
    QCOMPARE(A::awayAction(*m_window)->text(), u"Marked Away..."_s);
    // The new name is only pending, as the server has not confirmed it.
    QCOMPARE(A::pendingNick(*m_window), u"other"_s);
}

// "\n", "\r\n" and a lone "\r" each end a line, empty lines are dropped and outer blanks cut.
// Since the paste starts as chat, the "/raw QUIT" inside it is sent as text and not run as a
// command.
void TestInputLine::pastedLinesAreSentInOrder()
{
    A::selectTab(*m_window, u"#chan"_s);
    submit(u"one\n\n  two\r\n/raw QUIT\rthree\n"_s);
    QCOMPARE(written(), (QStringList{u"PRIVMSG #chan :one"_s, u"PRIVMSG #chan :two"_s,
                                     u"PRIVMSG #chan :/raw QUIT"_s, u"PRIVMSG #chan :three"_s}));
    QCOMPARE(linesOf(u"#chan"_s), (QStringList{u" one"_s, u" two"_s, u" /raw QUIT"_s, u" three"_s}));
    QCOMPARE(input()->text(), QString());
}

// Nothing is echoed that was not written; what was not written stays to be
// sent again, and the tab it was typed in says why.
void TestInputLine::refusedLineStays_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("left");
    // The reason is taken from IRCConnection itself, so rewording it there does not break these
    // rows.
    const QString notSent = u" *** Not sent: "_s + IRCConnection::refusedLineError();
    // The _s literal keeps its full length, so the string really holds three characters; built
    // from a plain pointer it would end at the NUL.
    QTest::newRow("NUL in chat text") << u"a\0b"_s << QStringList() << QStringList{notSent} << u"a\0b"_s;
    // Lines are sent one at a time until one is refused. "one" is sent and echoed, and the refused
    // line stays together with the untried "three", so sending again does not repeat "one".
    QTest::newRow("a paste failing part-way")
        << u"one\nt\0o\nthree"_s << QStringList{u"PRIVMSG #chan :one"_s} << QStringList{u" one"_s, notSent}
        << u"t\0o\nthree"_s;
    // Text that starts with a slash is one command as a whole and is not split like a paste. If
    // the break went through, the server would read QUIT as a line of its own.
    QTest::newRow("a command with a line break") << u"/raw PRIVMSG #chan :hi\nQUIT"_s << QStringList()
                                                 << QStringList{notSent} << u"/raw PRIVMSG #chan :hi\nQUIT"_s;
    QTest::newRow("away with a NUL") << u"/away a\0b"_s << QStringList() << QStringList{notSent}
                                     << u"/away a\0b"_s;
}

void TestInputLine::refusedLineStays()
{
    QFETCH(QString, typed);
    A::selectTab(*m_window, u"#chan"_s);
    submit(typed);
    QTEST(written(), "wire");
    QTEST(linesOf(u"#chan"_s), "shown");
    QTEST(input()->text(), "left");
    QCOMPARE(linesOf(u"Server"_s).constLast(), u"*** Error: "_s + IRCConnection::refusedLineError());
    // Matters for the /away row: the state must not change when the AWAY line was refused.
    QVERIFY(!A::isAway(*m_window));
}

void TestInputLine::lineTypedWhileDisconnectedStays()
{
    A::selectTab(*m_window, u"#chan"_s);
    m_server->abortClient();
    // The client learns of the broken connection through its event loop, so the test must wait; a
    // line submitted sooner could still be taken as sent.
    QTRY_VERIFY(!irc()->isConnected());
    for (const QString& typed : {u"hello"_s, u"/join #linux"_s}) {
        submit(typed);
        QCOMPARE(input()->text(), typed);
        QCOMPARE(linesOf(u"#chan"_s).constLast(), u" *** Not connected: the line was not sent."_s);
    }
    // One notice for each attempt and nothing else: neither an echo nor a line about the
    // disconnect in this tab.
    QCOMPARE(linesOf(u"#chan"_s).size(), 2);
}

// Return in the open popup, where the key really goes, takes the chosen
// completion and sends nothing; with no row chosen it sends what was typed.
void TestInputLine::returnInTheCompletionPopup_data()
{
    QTest::addColumn<bool>("chooseRow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("wire");
    QTest::newRow("a row chosen") << true << u"bobby"_s << QStringList();
    QTest::newRow("no row chosen") << false << QString() << QStringList{u"PRIVMSG #chan :bob"_s};
}

void TestInputLine::returnInTheCompletionPopup()
{
    QFETCH(bool, chooseRow);
    // The user list holds "@bobby" with its prefix, while the completion expected in the line is
    // plain "bobby".
    A::channelUsers(*m_window).insert(u"#chan"_s, {u"@bobby"_s, u"alice"_s});
    A::selectTab(*m_window, u"#chan"_s);
    m_window->show();
    m_window->activateWindow();
    // Keyboard focus, and with it the popup, depends on the window being active, so the test stops
    // here if the platform does not activate it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    input()->setFocus();

    // Typed key by key, because a QCompleter on a line edit reacts to editing by the user and not
    // to text set by the program.
    QTest::keyClicks(input(), u"bob"_s);
    QAbstractItemView* popup = A::completer(*m_window)->popup();
    QTRY_VERIFY(popup->isVisible());
    if (chooseRow)
        QTest::keyClick(popup, Qt::Key_Down);
    // Sent to the popup and not to the line, since an open popup receives the keys. Without the
    // Down key no row is current, and Return has to send "bob" as typed.
    QTest::keyClick(popup, Qt::Key_Return);
    QVERIFY(!popup->isVisible());
    QTEST(input()->text(), "text");
    QTEST(written(), "wire");

    // The next Return sends, as ever.
    submit(u"hi"_s);
    QCOMPARE(written(), QStringList{u"PRIVMSG #chan :hi"_s});
}

void TestInputLine::refusedNickChangeIsForgotten_data()
{
    QTest::addColumn<QString>("reply");
    // The refused name in this reply differs from the "other" that was asked for, so forgetting
    // the pending nick cannot depend on the two being equal.
    QTest::newRow("432") << u":irc.test 432 me b@d :Erroneous nickname"_s;
    QTest::newRow("433") << u":irc.test 433 me other :Nickname is already in use"_s;
    QTest::newRow("436") << u":irc.test 436 me other :Nickname collision"_s;
    QTest::newRow("437") << u":irc.test 437 me other :Nick is temporarily unavailable"_s;
}

void TestInputLine::refusedNickChangeIsForgotten()
{
    QFETCH(QString, reply);
    registerAs(u"me"_s);
    submit(u"/nick other"_s);
    QCOMPARE(written(), QStringList{u"NICK other"_s});
    QCOMPARE(A::pendingNick(*m_window), u"other"_s);
    m_server->sendLine(reply);
    // The reply travels through the socket, so the pending name disappears only after events have
    // run.
    QTRY_COMPARE(A::pendingNick(*m_window), QString());
    QCOMPARE(irc()->currentNick(), u"me"_s);
}

// Creates the QApplication that widgets need. The .moc include below is required because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestInputLine)
#include "tst_inputline.moc"
