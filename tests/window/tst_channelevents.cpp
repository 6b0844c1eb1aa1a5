// Channel events through a connected window, from the fake server's lines:
// what each does to the tabs, the member lists and the lines shown; and the
// member list panel: its menus and their wire lines, the double click, the
// split, the own entry's look, completion and the operator test.

#include "MemberList.h"
#include "ModalWatcher.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// Runs of spaces count as one separator and an empty text gives an empty list, so an expected ""
// stands for no entries at all. Nicks, prefixes and tab names hold no space, so one string can
// spell out a whole list in its order.
QStringList words(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// Qt Test pairs each slot with the "_data" slot of the same name and runs it once per row, with
// init() and cleanup() around each run, so rows share no window, server or tabs. m_window and
// m_server come from the fixture. Most tests follow one path: startSession(), count what is there,
// send(), sync(), then compare what was added since the count.
class TestChannelEvents : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void events_data();
    void events();
    void oneOrderThroughJoinsRenamesAndTabChanges();
    void modes_data();
    void modes();
    void modeOnAChannelWithoutATab();
    void burstsInOneRead_data();
    void burstsInOneRead();
    void namesAreCollectedAndReplaced();
    void topicReplyAndChange();
    void noticesCallForAttention();
    void renameOntoAnOpenTab();
    void renameTakesDraftWatchAndSelection();
    void ownNickChange();
    void ownEventsCallForNoAttention_data();
    void ownEventsCallForNoAttention();
    void peersNamedLikeFixedTabs_data();
    void peersNamedLikeFixedTabs();
    void linesWithoutAName_data();
    void linesWithoutAName();

    void menuEntries_data();
    void menuEntries();
    void menuWireLines_data();
    void menuWireLines();
    void menuActsOnTheNickItWasOpenedFor_data();
    void menuActsOnTheNickItWasOpenedFor();
    void noMenuOffTheEntries();
    void doubleClick();
    void split();
    void ownEntryLooksAway();
    void completion();
    void isUserOperator_data();
    void isUserOperator();

private:
    // Takes bare lines and gives each to the server as a line of its own. It does not wait for the
    // window, so a check that follows needs sync() or a QTRY macro first. For many lines in one
    // write see burstsInOneRead().
    void send(const QStringList& lines);
    // Lines reach the window in the order sent: once this one is shown, those before it were handled.
    void sync();
    // Joined to #a (@me +v bob carol, current) and #b (me bob); dave wrote in private.
    void startSession();
    // Goes through the tab widget's current index, so the window's reaction to a tab change runs
    // as well: the member list, the completion and the input line then belong to the new tab.
    void select(const QString& tab) { A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, tab)); }
    QListWidget* users() const { return A::userList(*m_window); }
    QString members(const QString& channel);
    QStringList lines(const QString& tab) { return A::shownLines(*m_window, tab); }
    QStringList serverText();
    // The topic bar's text as the user reads it.
    QString topicShown(const QString& channel);
    // `count` is the number of wire lines taken before the action under test. Comparing the rest
    // as a whole list also catches a line too many or a wrong order, which waiting for one line
    // would miss.
    QStringList wireLinesSince(int count) { return m_server->lines().mid(count); }
    void checkShownAsStored(const QString& channel);
    void showWindow();
    void submit(const QString& text);
    // A whole listing through "/list"; the directory is current afterwards.
    void listChannels(const QStringList& channels);
    // Each tab as "name [label] peer", so a tab's name, what it shows and whom it addresses are seen together.
    QStringList tabRecords();
    QPoint entryPos(const QString& text);
    // Opens the member menu on `entry` and runs `act` on it while it is open.
    void withMemberMenu(const QString& entry, const std::function<void(QMenu*)>& act);
    static void choose(QMenu* menu, const QString& text);

    // Makes the text of each sync() line different within one test. With a fixed text the second
    // sync() would find the first one's line and return at once.
    int m_syncCount = 0;
};

void TestChannelEvents::init()
{
    // One test object serves all rows, so members keep their values from row to row. The window is
    // new each time, which lets the numbers start at 1 again.
    m_syncCount = 0;
    startWindow();
}

void TestChannelEvents::cleanup()
{
    stopWindow();
}

void TestChannelEvents::send(const QStringList& lines)
{
    for (const QString& line : lines)
        m_server->sendLine(line);
}

void TestChannelEvents::sync()
{
    // The count goes up before it is used, so the first line of a test ends in "sync 1" and the
    // next in "sync 2".
    const QString line = u":irc.test NOTICE me :sync %1"_s.arg(++m_syncCount);
    m_server->sendLine(line);
    // The "Server" tab shows the lines received with "<< " before them, and that raw copy is what
    // is looked for. QTRY_VERIFY keeps the event loop running between its tries, so the window can
    // read and handle everything sent earlier.
    QTRY_VERIFY(A::lineTexts(*m_window, u"Server"_s).contains(u"<< "_s + line));
}

void TestChannelEvents::startSession()
{
    // The shared starting point of the tests. The names for #a arrive as "carol +v bob @me" and
    // are expected as "@me +v bob carol", by rank and then by name. "v" is a member's nick with a
    // voice prefix, not a mode letter.
    connectAs(u"me"_s);
    send({u":irc.test 001 me :Welcome"_s,
          u":me!u@h JOIN #a"_s,
          u":irc.test 353 me = #a :carol +v bob @me"_s,
          u":irc.test 366 me #a :End of NAMES list"_s,
          u":me!u@h JOIN #b"_s,
          u":irc.test 353 me = #b :bob me"_s,
          u":irc.test 366 me #b :End of NAMES list"_s,
          u":dave!d@h PRIVMSG me :hi"_s});
    sync();
    // #a stays current although #b was joined and dave wrote after it. The tests lean on this:
    // checks of the member widget and the completion right after startSession() are about #a.
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    // The last line the window sends for all this: what comes later is the test's.
    QVERIFY(m_server->waitForLine(u"WATCH +dave"_s));
}

QString TestChannelEvents::members(const QString& channel)
{
    // Tells two states apart: "-" means that the channel has no list, as after the own part, while
    // an empty string means a list without entries, as after an end of NAMES that no names came
    // before.
    const auto& lists = A::channelUsers(*m_window);
    return lists.contains(channel) ? lists.value(channel).join(u' ') : u"-"_s;
}

// The client's own lines in "Server": raw lines (the syncs among them) left out.
QStringList TestChannelEvents::serverText()
{
    // The raw copies are dropped because each line the server sends adds one, the sync() lines
    // included. What is left can be compared exactly, whatever number of lines a test sent.
    QStringList text;
    const QStringList all = lines(u"Server"_s);
    for (const QString& line : all) {
        if (!line.startsWith(u"<< "_s))
            text << line;
    }
    return text;
}

QString TestChannelEvents::topicShown(const QString& channel)
{
    // The label's text is read as HTML and turned back into plain text, so a topic with "<b>" in
    // it has to come out with the tag's characters visible. The channel must have a tab, since its
    // label is used without a check.
    QTextDocument shown;
    shown.setHtml(A::tabs(*m_window).value(channel).topicLabel->text());
    return shown.toPlainText();
}

void TestChannelEvents::showWindow()
{
    // Needed by the tests that open menus, click on entries or measure the splitter, since these
    // depend on a window that is really laid out. The others work on the hidden window.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestChannelEvents::submit(const QString& text)
{
    // The text replaces whatever was in the input line, and Return sends it as a user would. It
    // belongs to the tab that is current at that moment, so select() comes first where that
    // matters.
    QLineEdit* input = A::inputLine(*m_window);
    input->setText(text);
    QTest::keyClick(input, Qt::Key_Return);
}

void TestChannelEvents::listChannels(const QStringList& channels)
{
    // Counted before "/list" is typed, so that the wait below is met by this request's LIST and
    // not by one from an earlier call in the same test. The reply is sent after the request was
    // seen on the wire.
    const int before = int(m_server->lines().size());
    submit(u"/list"_s);
    QTRY_VERIFY(wireLinesSince(before).contains(u"LIST"_s));
    send({u":irc.test 321 me Channel :Users  Name"_s});
    for (const QString& channel : channels)
        send({u":irc.test 322 me %1 3 :topic"_s.arg(channel)});
    const QString complete = u"*** Channel list complete."_s;
    // The closing line has the same text for each listing, so the test waits for one more of it
    // than before. In a second call in the same window the count goes from 1 to 2; merely looking
    // for the text would succeed at once.
    const qsizetype ended = serverText().count(complete);
    send({u":irc.test 323 me :End of /LIST"_s});
    QTRY_COMPARE(serverText().count(complete), ended + 1);
}

QStringList TestChannelEvents::tabRecords()
{
    // Meant for the message of a failed check. A private tab reads "dave [dave] dave"; a tab
    // without a peer, such as #a, reads "#a [#a]", as trimmed() drops the space before the empty
    // nick. The index serves both the names and the widget, so tabNames() has to be in tab order.
    QStringList records;
    const MyTabWidget* widget = A::tabWidget(*m_window);
    const QStringList names = A::tabNames(*m_window);
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        records << u"%1 [%2] %3"_s.arg(name, widget->tabText(i), A::tabs(*m_window).value(name).peerNick).trimmed();
    }
    return records;
}

QPoint TestChannelEvents::entryPos(const QString& text)
{
    // `text` is the whole entry as shown, prefix included: "@me" in #a but "me" in #b. The point
    // returned is in the viewport's coordinates, so mouse and menu events have to go to the
    // viewport. (-1, -1) means that no such entry is listed.
    const QList<QListWidgetItem*> found = users()->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return QPoint(-1, -1);
    return users()->visualItemRect(found.constFirst()).center();
}

void TestChannelEvents::withMemberMenu(const QString& entry, const std::function<void(QMenu*)>& act)
{
    bool seen = false;
    // The timer has to be set before the request is sent, because the menu runs its own event loop
    // and sendEvent() comes back when the menu has closed. The timer fires inside that loop, finds
    // the menu as the active popup and hands it to `act`, which has to end the menu, by choosing
    // an entry or by closing it.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        seen = true;
        act(menu);
    });
    // Through the list's own context-menu request, as a right click makes it.
    const QPoint pos = entryPos(entry);
    // entryPos() gives -1 for an entry that is not listed. Stopping here tells that case from a
    // menu that did not open.
    QVERIFY(pos.x() >= 0);
    QWidget* viewport = users()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    // `seen` is set after a popup menu was found, so this fails when the request opened none.
    QVERIFY(seen);
}

// Wraps the choice so that a missing entry fails the test with the entry's text in the message.
// The failure ends this helper; the lambda that called it then returns to the menu's loop.
void TestChannelEvents::choose(QMenu* menu, const QString& text)
{
    QVERIFY2(ModalWatcher::chooseAction(menu, text), qPrintable(u"no menu entry "_s + text));
}

// Each row is a script for the session of startSession() and the full state expected afterwards.
// The values are streamed in the order of the columns and must match their types, so a new column
// means a new value at the same place in each row.
void TestChannelEvents::events_data()
{
    QTest::addColumn<QString>("closeFirst"); // a tab closed before the lines come
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<QString>("membersA"); // "-": no list
    QTest::addColumn<QString>("membersB");
    QTest::addColumn<QStringList>("linesA"); // new lines only
    QTest::addColumn<QStringList>("linesB");
    QTest::addColumn<QString>("privateTab");
    QTest::addColumn<QStringList>("privateLines"); // all of them
    QTest::addColumn<QStringList>("serverLines");  // new lines only

    // What startSession() leaves behind. Rows reuse these constants for the parts the script must
    // not touch, so an event that leaks into another channel or tab fails its row.
    const QString allTabs = u"Server #a #b dave"_s;
    const QString a = u"@me +v bob carol"_s;
    const QString b = u"bob me"_s;
    const QStringList none;
    const QStringList hi = {u"<dave> hi"_s};

    QTest::newRow("another joins")
        << QString() << QStringList{u":erin!e@h JOIN #a"_s} << allTabs << u"@me +v bob carol erin"_s << b
        << QStringList{u"* erin joined #a"_s} << none << u"dave"_s << hi << none;
    // dave is a joiner of #a and the peer of an open private tab, so one JOIN shows twice: as
    // "joined" in the channel and as "back online" in his tab.
    QTest::newRow("the private peer joins")
        << QString() << QStringList{u":dave!d@h JOIN #a"_s} << allTabs << u"@me +v bob carol dave"_s << b
        << QStringList{u"* dave joined #a"_s} << none << u"dave"_s << (hi + QStringList{u"* dave is back online"_s})
        << none;
    // Case does not decide the order. "Bobby" lands between "bob" and "carol"; by plain character
    // codes the capital B would put it before "al". The lines shown keep the order of arrival,
    // Bobby first.
    QTest::newRow("a joiner takes its place")
        << QString() << QStringList{u":Bobby!b@h JOIN #a"_s, u":al!a@h JOIN #a"_s} << allTabs
        << u"@me +v al bob Bobby carol"_s << b << QStringList{u"* Bobby joined #a"_s, u"* al joined #a"_s} << none
        << u"dave"_s << hi << none;
    // "Carol" matches the listed "carol", so the list keeps its one entry in the old spelling. The
    // join line is still shown, with the spelling the server sent.
    QTest::newRow("a join of a nick listed but for case adds nobody")
        << QString() << QStringList{u":Carol!c@h JOIN #a"_s} << allTabs << a << b
        << QStringList{u"* Carol joined #a"_s} << none << u"dave"_s << hi << none;
    // The new channel goes into the private tab columns, so that all lines of #c are compared: its
    // own join and nothing before it.
    QTest::newRow("own join")
        << QString() << QStringList{u":me!u@h JOIN #c"_s} << allTabs + u" #c"_s << a << b << none << none << u"#c"_s
        << QStringList{u"* me joined #c"_s} << none;
    QTest::newRow("another parts")
        << QString() << QStringList{u":bob!b@h PART #a :bye"_s} << allTabs << u"@me +v carol"_s << b
        << QStringList{u"* bob left #a (bye)"_s} << none << u"dave"_s << hi << none;
    QTest::newRow("own part: the list goes, the tab stays")
        << QString() << QStringList{u":me!u@h PART #a :Leaving"_s} << allTabs << u"-"_s << b
        << QStringList{u"* me left #a (Leaving)"_s} << none << u"dave"_s << hi << none;
    // With the list of #a gone, the client no longer knows who is in it, so neither the rename nor
    // the quit shows there. bob is still a member of #b, so his quit shows in that channel and
    // takes him off its list; carol was in #a alone.
    QTest::newRow("own part, then a member of it quits or renames")
        << QString()
        << QStringList{u":me!u@h PART #a :Leaving"_s, u":carol!c@h NICK caz"_s, u":bob!b@h QUIT :gone"_s}
        << allTabs << u"-"_s << u"me"_s << QStringList{u"* me left #a (Leaving)"_s}
        << QStringList{u"* bob quit (gone)"_s} << u"dave"_s << hi << none;
    // Before the server has answered the PART that closing the tab sent.
    QTest::newRow("closed tab, then a member of it quits or renames")
        << u"#a"_s
        << QStringList{u":carol!c@h NICK caz"_s, u":bob!b@h QUIT :gone"_s, u":me!u@h PART #a :Leaving"_s}
        << u"Server #b dave"_s << u"-"_s << u"me"_s << none << QStringList{u"* bob quit (gone)"_s} << u"dave"_s
        << hi << QStringList{u"*** You left #a"_s};
    // The script has no PART from the server, yet "*** You left #a" is expected, so that line
    // comes from closing the tab. Names arriving afterwards must bring back neither the tab nor a
    // list, and carol's quit then finds no channel to show in.
    QTest::newRow("closed tab, its names come late")
        << u"#a"_s
        << QStringList{u":irc.test 353 me = #a :@me carol"_s, u":irc.test 366 me #a :End of NAMES list"_s,
                       u":carol!c@h QUIT :gone"_s}
        << u"Server #b dave"_s << u"-"_s << b << none << none << u"dave"_s << hi << QStringList{u"*** You left #a"_s};
    // A QUIT names no channel. The line shows in both channels because bob is listed in both, and
    // he leaves both lists.
    QTest::newRow("another quits")
        << QString() << QStringList{u":bob!b@h QUIT :Ping timeout"_s} << allTabs << u"@me +v carol"_s << u"me"_s
        << QStringList{u"* bob quit (Ping timeout)"_s} << QStringList{u"* bob quit (Ping timeout)"_s} << u"dave"_s
        << hi << none;
    // dave is in neither channel, so the quit shows in his private tab alone. The tab stays open.
    QTest::newRow("the private peer quits")
        << QString() << QStringList{u":dave!d@h QUIT :bye"_s} << allTabs << a << b << none << none << u"dave"_s
        << (hi + QStringList{u"* dave quit (bye)"_s}) << none;
    QTest::newRow("another is kicked")
        << QString() << QStringList{u":me!u@h KICK #a carol :flood"_s} << allTabs << u"@me +v bob"_s << b
        << QStringList{u"* carol was kicked by me (flood)"_s} << none << u"dave"_s << hi << none;
    QTest::newRow("kicked: the list goes, the tab stays")
        << QString() << QStringList{u":op!o@h KICK #a me :out"_s} << allTabs << u"-"_s << b
        << QStringList{u"* me was kicked by op (out)"_s} << none << u"dave"_s << hi << none;
    // The new nick is sorted in again under the old rank: "robert" comes after "carol" in #a and
    // after "me" in #b, where "bob" had been first.
    QTest::newRow("a member renames")
        << QString() << QStringList{u":bob!b@h NICK robert"_s} << allTabs << u"@me +v carol robert"_s
        << u"me robert"_s << QStringList{u"* bob is now known as robert"_s}
        << QStringList{u"* bob is now known as robert"_s} << u"dave"_s << hi << none;
    QTest::newRow("a rename takes its new place")
        << QString() << QStringList{u":carol!c@h NICK al"_s} << allTabs << u"@me +v al bob"_s << u"bob me"_s
        << QStringList{u"* carol is now known as al"_s} << none << u"dave"_s << hi << none;
    QTest::newRow("own rename shows in every channel")
        << QString() << QStringList{u":me!u@h NICK me2"_s} << allTabs << u"@me2 +v bob carol"_s << u"bob me2"_s
        << QStringList{u"* me is now known as me2"_s} << QStringList{u"* me is now known as me2"_s} << u"dave"_s
        << hi << none;
    // The tab itself takes the new nick and keeps its place and its earlier lines. The rename is
    // shown in it although dave shares no channel with the user.
    QTest::newRow("the private peer renames")
        << QString() << QStringList{u":dave!d@h NICK dan"_s} << u"Server #a #b dan"_s << a << b << none << none
        << u"dan"_s << (hi + QStringList{u"* dave is now known as dan"_s}) << none;
    // The 332 reply reports the topic as it stands, so it adds no line to the channel; the TOPIC
    // message in the next row does.
    QTest::newRow("topic reply") << QString() << QStringList{u":irc.test 332 me #a :Welcome"_s} << allTabs << a << b
                                 << none << none << u"dave"_s << hi << none;
    // The topic holds a "%1" of its own, which has to come through as text. If the line were
    // filled in step by step with arg(), a later value could land in it.
    QTest::newRow("topic change")
        << QString() << QStringList{u":alice!a@h TOPIC #a :news at %1"_s} << allTabs << a << b
        << QStringList{u"* alice changed the topic to news at %1"_s} << none << u"dave"_s << hi << none;
    QTest::newRow("channel notice")
        << QString() << QStringList{u":alice!a@h NOTICE #a :hello"_s} << allTabs << a << b
        << QStringList{u"<-alice-> hello"_s} << none << u"dave"_s << hi << none;
    // The open tab "dave" is found for "Dave", so case does not matter for the tab, while the line
    // shows the nick as it was sent.
    QTest::newRow("notice, private tab open")
        << QString() << QStringList{u":Dave!d@h NOTICE me :psst"_s} << allTabs << a << b << none << none
        << u"dave"_s << (hi + QStringList{u"<-Dave-> psst"_s}) << none;
    // A notice from someone without a private tab goes to "Server" in the form "-nick- text", not
    // in the "<-nick-> text" form used in channels and private tabs.
    QTest::newRow("notice, no private tab: no new tab")
        << QString() << QStringList{u":NickServ!s@services NOTICE me :This nickname is registered"_s} << allTabs
        << a << b << none << none << u"dave"_s << hi
        << QStringList{u"-NickServ- This nickname is registered"_s};
    QTest::newRow("watch: online, offline")
        << QString()
        << QStringList{u":irc.test 600 me dave d h 0 :logged online"_s,
                       u":irc.test 601 me dave d h 0 :logged offline"_s}
        << allTabs << a << b << none << none << u"dave"_s
        << (hi + QStringList{u"* dave is back online"_s, u"* dave quit (WATCH)"_s}) << none;
    // Watch replies matter to the open private tab of the nick. zed has none, so no tab is opened
    // and no line appears in the tabs compared here.
    QTest::newRow("watch without a private tab")
        << QString() << QStringList{u":irc.test 601 me zed z h 0 :logged offline"_s} << allTabs << a << b << none
        << none << u"dave"_s << hi << none;
}

void TestChannelEvents::events()
{
    QFETCH(QString, closeFirst);
    QFETCH(QStringList, script);
    QFETCH(QString, tabs);
    QFETCH(QString, membersA);
    QFETCH(QString, membersB);
    QFETCH(QStringList, linesA);
    QFETCH(QStringList, linesB);
    QFETCH(QString, privateTab);
    QFETCH(QStringList, privateLines);
    QFETCH(QStringList, serverLines);

    startSession();
    // Line counts from before the script, so that the joins and names of startSession() are not
    // compared again. The private tab gets no such count, because some rows create or rename it
    // and its whole text is compared instead.
    const qsizetype aBefore = lines(u"#a"_s).size();
    const qsizetype bBefore = lines(u"#b"_s).size();
    const qsizetype serverBefore = serverText().size();
    // Closed after the counts were taken. In those rows #a has no lines to show any more, and
    // mid() past the end of a list gives an empty one, which is what linesA expects.
    if (!closeFirst.isEmpty())
        A::closeTab(*m_window, A::indexOf(*m_window, closeFirst));
    send(script);
    sync();

    // Compares the order of the tabs as well as their names, so a renamed tab has to keep its
    // place.
    QCOMPARE(A::tabNames(*m_window), words(tabs));
    QCOMPARE(members(u"#a"_s), membersA);
    QCOMPARE(members(u"#b"_s), membersB);
    QCOMPARE(lines(u"#a"_s).mid(aBefore), linesA);
    QCOMPARE(lines(u"#b"_s).mid(bBefore), linesB);
    QCOMPARE(lines(privateTab), privateLines);
    QCOMPARE(serverText().mid(serverBefore), serverLines);
    // No pending NAMES outlives its channel.
    QVERIFY(!A::pendingNames(*m_window).contains(u"#a"_s));
    // The widget and the completion show the current channel's list, in its order.
    if (A::currentTab(*m_window) == u"#a"_s)
        checkShownAsStored(u"#a"_s);
}

void TestChannelEvents::checkShownAsStored(const QString& channel)
{
    // The widget and the completion hold one channel at a time, so comparing them with the stored
    // list makes sense for the current one alone.
    QCOMPARE(A::currentTab(*m_window), channel);
    const QStringList stored = A::channelUsers(*m_window).value(channel);
    QCOMPARE(A::memberTexts(*m_window), stored);
    // Each entry without its prefix (the server's symbols), then the own nick, each once.
    QStringList candidates;
    // The prefix symbols come from the server's announcement, so they are asked for here and not
    // fixed: "@me" gives "me" and "+v" gives "v".
    for (const QString& entry : stored)
        candidates << MemberList::nickOf(entry, A::channelUsers(*m_window).prefixSymbols()).toString();
    candidates << m_window->connection()->currentNick();
    // The first of two equal entries stays. "@me +v bob carol" gives "me v bob carol me" and then
    // "me v bob carol", so the own nick keeps its place in the list; in a channel that does not
    // list it, it would be the last one.
    candidates.removeDuplicates();
    auto* model = qobject_cast<QStringListModel*>(A::completer(*m_window)->model());
    QVERIFY(model);
    QCOMPARE(model->stringList(), candidates);
}

// One order, rank then name, in the stored list, the widget and the
// completion, through NAMES, JOIN, NICK and a tab change.
void TestChannelEvents::oneOrderThroughJoinsRenamesAndTabChanges()
{
    startSession();
    // The names come in no useful order and cover each of the five prefixes as well as none. The
    // expected ranks are ~ & @ % + and then the plain members; the two plain ones, "x" and "me",
    // come out by name.
    send({u":me!u@h JOIN #x"_s, u":irc.test 353 me = #x :x +voice @op me ~owner %half &admin"_s,
          u":irc.test 366 me #x :End of NAMES list"_s});
    sync();
    select(u"#x"_s);
    QCOMPARE(A::memberTexts(*m_window), words(u"~owner &admin @op %half +voice me x"_s));

    // A join among the plain members and a rename within a rank: dave goes before me, and op stays
    // the single "@" entry as boss.
    send({u":dave!d@h JOIN #x"_s, u":op!o@h NICK boss"_s});
    sync();
    QCOMPARE(members(u"#x"_s), u"~owner &admin @boss %half +voice dave me x"_s);
    checkShownAsStored(u"#x"_s);

    // Going away and back fills the widget and the completion again from the stored list, so this
    // compares a fresh fill with the step by step changes above.
    select(u"#a"_s);
    select(u"#x"_s);
    checkShownAsStored(u"#x"_s);

    // The last rename starts with a capital but keeps its "~", so Aaron stays first by rank. zack
    // moves behind x, and erin goes in before me.
    send({u":dave!d@h NICK zack"_s, u":erin!e@h JOIN #x"_s, u":owner!o@h NICK Aaron"_s});
    sync();
    QCOMPARE(members(u"#x"_s), u"~Aaron &admin @boss %half +voice erin me x zack"_s);
    checkShownAsStored(u"#x"_s);
}

void TestChannelEvents::namesAreCollectedAndReplaced()
{
    startSession();
    // Two 353 lines make one reply. Together they replace the old list: v and carol are gone, and
    // amy and zed are new.
    send({u":irc.test 353 me = #a :@me zed"_s, u":irc.test 353 me = #a :+amy bob"_s});
    sync();
    // Nothing is shown before the end of the reply.
    QCOMPARE(A::memberTexts(*m_window), words(u"@me +v bob carol"_s));
    send({u":irc.test 366 me #a :End of NAMES list"_s});
    sync();
    QCOMPARE(members(u"#a"_s), u"@me +amy bob zed"_s);
    QCOMPARE(A::memberTexts(*m_window), words(u"@me +amy bob zed"_s));
    // Four candidates for four members: the own nick is already in the list and is not offered
    // twice.
    QCOMPARE(A::completer(*m_window)->model()->rowCount(), 4);

    // An end without names empties the list.
    send({u":irc.test 366 me #a :End of NAMES list"_s});
    sync();
    // An empty string and not "-": the channel still has its list, which now has no entries.
    QCOMPARE(members(u"#a"_s), QString());
    QCOMPARE(users()->count(), 0);
}

void TestChannelEvents::topicReplyAndChange()
{
    startSession();
    // For a channel without a tab the topic is only kept, and shown once the tab exists.
    send({u":irc.test 332 me #later :first <b>topic</b>"_s});
    sync();
    QVERIFY(!A::tabs(*m_window).contains(u"#later"_s));
    // The topic is kept as it was received, tags and all; the step to HTML belongs to the label.
    // The checks of topicShown() below cover that other half.
    QCOMPARE(A::topics(*m_window).value(u"#later"_s), u"first <b>topic</b>"_s);
    send({u":me!u@h JOIN #later"_s});
    sync();
    QCOMPARE(topicShown(u"#later"_s), u"first <b>topic</b>"_s);

    send({u":alice!a@h TOPIC #later :second"_s});
    sync();
    QCOMPARE(A::topics(*m_window).value(u"#later"_s), u"second"_s);
    QCOMPARE(topicShown(u"#later"_s), u"second"_s);
    QCOMPARE(lines(u"#later"_s).constLast(), u"* alice changed the topic to second"_s);
}

void TestChannelEvents::noticesCallForAttention()
{
    startSession();
    // alice's notice has "me" in it and so names the own nick in #b, a channel that is not being
    // looked at. The third line has the same words but comes from the user.
    send({u":dave!d@h NOTICE me :psst"_s, u":alice!a@h NOTICE #b :me: look"_s, u":me!u@h NOTICE #b :me: mine"_s});
    sync();
    QVERIFY(A::tabs(*m_window).value(u"dave"_s).highlighted);
    QVERIFY(A::tabs(*m_window).value(u"#b"_s).highlighted);

    // The own notice, relayed back, calls for nothing.
    select(u"#b"_s);
    // Looking at #b takes its mark away. Going back to #a matters too, because the next check is
    // about a tab that is not current.
    select(u"#a"_s);
    send({u":me!u@h NOTICE #b :me: mine again"_s});
    sync();
    QVERIFY(!A::tabs(*m_window).value(u"#b"_s).highlighted);
}

// "bob" becomes "robert", whose tab is open: neither tab's record is lost.
void TestChannelEvents::renameOntoAnOpenTab()
{
    startSession();
    send({u":bob!b@h PRIVMSG me :from bob"_s, u":robert!r@h PRIVMSG me :from robert"_s});
    sync();
    // The pages are remembered as pointers. After the rename each name must still lead to the same
    // widget, which shows that neither record was written over by the other.
    QWidget* bobPage = A::tabs(*m_window).value(u"bob"_s).page;
    QWidget* robertPage = A::tabs(*m_window).value(u"robert"_s).page;

    send({u":bob!b@h NICK robert"_s});
    sync();
    // bob's tab keeps its old name and, as checked below, its old peer, since the name "robert" is
    // taken. The rename line goes to bob's tab, and robert's tab gets no line for it.
    QCOMPARE(A::tabNames(*m_window), words(u"Server #a #b dave bob robert"_s));
    QCOMPARE(A::tabs(*m_window).value(u"bob"_s).page, bobPage);
    QCOMPARE(A::tabs(*m_window).value(u"bob"_s).peerNick, u"bob"_s);
    QCOMPARE(A::tabs(*m_window).value(u"robert"_s).page, robertPage);
    QCOMPARE(lines(u"bob"_s), (QStringList{u"<bob> from bob"_s, u"* bob is now known as robert"_s}));
    QCOMPARE(lines(u"robert"_s), QStringList{u"<robert> from robert"_s});
}

void TestChannelEvents::renameTakesDraftWatchAndSelection()
{
    startSession();
    QVERIFY(A::watchedNicks(*m_window).contains(u"dave"_s));
    // The draft is typed while dave's tab is current and put away by the change to #a. From then
    // on it is stored under the tab's name, so the rename has to move it to "dan".
    select(u"dave"_s);
    A::inputLine(*m_window)->setText(u"half a thought"_s);
    select(u"#a"_s);
    const int sent = int(m_server->lines().size());

    send({u":dave!d@h NICK dan"_s});
    sync();
    QCOMPARE(A::inputDrafts(*m_window).value(u"dan"_s), u"half a thought"_s);
    QVERIFY(!A::inputDrafts(*m_window).contains(u"dave"_s));
    QVERIFY(m_server->waitForLine(u"WATCH +dan"_s));
    // The exact list shows that the old watch is given up before the new one is asked for and that
    // nothing else is sent. The wait for the second line makes sure that both have arrived.
    QCOMPARE(wireLinesSince(sent), (QStringList{u"WATCH -dave"_s, u"WATCH +dan"_s}));
    QVERIFY(A::watchedNicks(*m_window).contains(u"dan"_s));
    QVERIFY(!A::watchedNicks(*m_window).contains(u"dave"_s));
    select(u"dan"_s);
    QCOMPARE(A::inputLine(*m_window)->text(), u"half a thought"_s);

    // The current tab stays current under its new name.
    send({u":dan!d@h NICK Dave"_s});
    sync();
    QCOMPARE(A::currentTab(*m_window), u"Dave"_s);
    QCOMPARE(A::tabWidget(*m_window)->currentIndex(), A::indexOf(*m_window, u"Dave"_s));
    // The index and the label are compared besides the name, as the rename has to reach the widget
    // and the window's own records alike.
    QCOMPARE(A::tabWidget(*m_window)->tabText(A::indexOf(*m_window, u"Dave"_s)), u"Dave"_s);
    // Closing it forgets the WATCH under the nick it has now.
    const int beforeClose = int(m_server->lines().size());
    A::closeTab(*m_window, A::indexOf(*m_window, u"Dave"_s));
    // The nick is sent in its present spelling, "Dave", not as "dan" or as the "dave" the tab
    // began with.
    QVERIFY(m_server->waitForLine(u"WATCH -Dave"_s));
    QCOMPARE(wireLinesSince(beforeClose), QStringList{u"WATCH -Dave"_s});
}

void TestChannelEvents::ownNickChange()
{
    startSession();
    A::setAway(*m_window, true, u"lunch"_s);
    A::updateOwnUserAppearance(*m_window);
    send({u":me!u@h NICK me2"_s});
    sync();
    QCOMPARE(m_window->connection()->currentNick(), u"me2"_s);
    // The widget: the own item takes its place under the new nick, still away.
    QCOMPARE(A::memberTexts(*m_window), words(u"@me2 +v bob carol"_s));
    // Item 0 is the own entry, as "@me2" is the one operator and sorts first. The italic font is
    // the away look, which has to survive the change of the item's text.
    QVERIFY(users()->item(0)->font().italic());
    // The pointer is used again further down, after a tab change and a second rename. This relies
    // on the window filling the same model anew and not putting another in its place.
    auto* model = qobject_cast<QStringListModel*>(A::completer(*m_window)->model());
    QVERIFY(model);
    QCOMPARE(model->stringList(), words(u"me2 v bob carol"_s));
    // The operator test looks up the own nick in the list, so it holds after the rename because
    // the list and the connection both have "me2" by now.
    QVERIFY(A::isUserOperator(*m_window, u"#a"_s));

    // Outside a channel the completion list takes the new nick too.
    select(u"Server"_s);
    send({u":me2!u@h NICK me3"_s});
    sync();
    QCOMPARE(model->stringList(), QStringList{u"me3"_s});
}

// The own nick change names the new own nick in every channel; none of the
// user's own events calls for attention, wherever the own nick shows.
void TestChannelEvents::ownEventsCallForNoAttention_data()
{
    // lineInB is the last line expected in #b. It proves that the event reached a channel that is
    // not current, without which a missing mark would say nothing.
    QTest::addColumn<QString>("typed");      // typed in #a first, when not empty
    QTest::addColumn<QStringList>("script"); // then the server's lines
    QTest::addColumn<QString>("lineInB");
    QTest::newRow("nick change") << QString() << QStringList{u":me!u@h NICK me2"_s}
                                 << u"* me is now known as me2"_s;
    QTest::newRow("nick change asked for") << u"/nick me2"_s << QStringList{u":me!u@h NICK me2"_s}
                                           << u"* me is now known as me2"_s;
    // A message to oneself has the own nick as sender and as target. None of the tabs there are
    // afterwards may be marked, so one opened for the note is covered too.
    QTest::newRow("nick change, with a note to oneself")
        << QString() << QStringList{u":me!u@h PRIVMSG me :note"_s, u":me!u@h NICK me2"_s}
        << u"* me is now known as me2"_s;
    // The own nick is in the part text on purpose. From another user that word would mark the tab;
    // here the sender is the user.
    QTest::newRow("part") << QString() << QStringList{u":me!u@h PART #b :me out"_s} << u"* me left #b (me out)"_s;
    QTest::newRow("join again") << QString()
                                << QStringList{u":me!u@h PART #b :bye"_s, u":me!u@h JOIN #b"_s}
                                << u"* me joined #b"_s;
    // Nothing is scripted for the server. #b has to show the away line after the typed command,
    // again with the own nick in the reason.
    QTest::newRow("away") << u"/away me elsewhere"_s << QStringList() << u"* me is away (me elsewhere)"_s;
}

void TestChannelEvents::ownEventsCallForNoAttention()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, script);
    QFETCH(QString, lineInB);
    startSession();
    // Seen once, so that dave's first line no longer calls.
    select(u"dave"_s);
    select(u"#a"_s);
    if (!typed.isEmpty())
        submit(typed);
    send(script);
    sync();
    // Waits with a retry, since the typed rows start from the input line while sync() orders just
    // the server's lines.
    QTRY_COMPARE(lines(u"#b"_s).constLast(), lineInB);
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    const QStringList tabs = A::tabNames(*m_window);
    for (const QString& tab : tabs) {
        // The mark is kept in two places, the tab's record and the tab bar. They are compared
        // separately, so that a stale one in either is found and reported with the tab's name.
        QVERIFY2(!A::tabs(*m_window).value(tab).highlighted, qPrintable(tab));
        QVERIFY2(!A::tabBar(*m_window)->isHighlighted(A::indexOf(*m_window, tab)), qPrintable(tab));
    }
    // Another's line naming the own nick still does.
    const QString own = m_window->connection()->currentNick();
    send({u":bob!b@h PRIVMSG #b :%1: there?"_s.arg(own)});
    sync();
    QVERIFY(A::tabs(*m_window).value(u"#b"_s).highlighted);
}

// "Server" and "List" are nicks too. Their private tabs have names of their
// own and show and address the nick; the fixed tabs stay what they are.
void TestChannelEvents::peersNamedLikeFixedTabs_data()
{
    QTest::addColumn<bool>("directoryOpen");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("peer");      // the nick the tab talks to at the end
    QTest::addColumn<QStringList>("shown"); // the lines of that tab

    const QStringList hi = {u"<dave> hi"_s};
    // Each nick gets four rows from the inner loop, two scripts with the directory closed and two
    // with it open, and then two longer ones. That makes twelve rows in all.
    for (const QString& nick : {u"List"_s, u"Server"_s}) {
        for (const bool open : {false, true}) {
            const QString where = open ? u", directory open"_s : QString();
            QTest::addRow("%s writes%s", qPrintable(nick), qPrintable(where))
                << open << QStringList{u":%1!x@h PRIVMSG me :psst"_s.arg(nick)} << nick
                << QStringList{u"<%1> psst"_s.arg(nick)};
            QTest::addRow("dave becomes %s%s", qPrintable(nick), qPrintable(where))
                << open << QStringList{u":dave!d@h NICK %1"_s.arg(nick)} << nick
                << (hi + QStringList{u"* dave is now known as %1"_s.arg(nick)});
        }
        // The tab has to leave the clashing name again: at the end it is found, labelled and
        // addressed as dave, with all lines of the three steps in it. The first NICK has a colon
        // before the nick, the last has none, and both forms are valid.
        QTest::addRow("dave becomes %s, writes, and comes back", qPrintable(nick))
            << true
            << QStringList{u":dave!d@h NICK :%1"_s.arg(nick), u":%1!d@h PRIVMSG me :still me"_s.arg(nick),
                           u":%1!d@h NICK dave"_s.arg(nick)}
            << u"dave"_s
            << (hi + QStringList{u"* dave is now known as %1"_s.arg(nick), u"<%1> still me"_s.arg(nick),
                                 u"* %1 is now known as dave"_s.arg(nick)});
        // The tab starts out under a clashing nick and ends under a free one, so label, peer and
        // watch all have to follow to "lister".
        QTest::addRow("%s writes, then renames", qPrintable(nick))
            << false
            << QStringList{u":%1!x@h PRIVMSG me :psst"_s.arg(nick), u":%1!x@h NICK lister"_s.arg(nick)}
            << u"lister"_s << QStringList{u"<%1> psst"_s.arg(nick), u"* %1 is now known as lister"_s.arg(nick)};
    }
}

void TestChannelEvents::peersNamedLikeFixedTabs()
{
    QFETCH(bool, directoryOpen);
    QFETCH(QStringList, script);
    QFETCH(QString, peer);
    QFETCH(QStringList, shown);
    startSession();
    // Opens the directory through a complete listing, so that its tab exists before the peer's
    // does. The change to #a then gives these rows the same current tab as the others.
    if (directoryOpen) {
        listChannels({u"#old"_s});
        select(u"#a"_s);
    }
    const qsizetype serverBefore = serverText().size();
    send(script);
    sync();

    // Looked up by nick, because the tab's own name may differ from it here. The steps below use
    // `tab` to reach the tab and `peer` for what is shown and sent.
    const QString tab = A::findPrivateChatTab(*m_window, peer);
    QVERIFY2(!tab.isEmpty(), qPrintable(tabRecords().join(u", "_s)));
    QCOMPARE(lines(tab), shown);
    QCOMPARE(A::tabWidget(*m_window)->tabText(A::indexOf(*m_window, tab)), peer);
    QCOMPARE(A::tabs(*m_window).value(tab).peerNick, peer);
    // Nothing of it passes for the client's own text in "Server".
    QCOMPARE(serverText().mid(serverBefore), QStringList());
    // The watched nicks are stored in lower case, hence toLower(), while the WATCH line on the
    // wire keeps the spelling of the nick.
    QVERIFY(A::watchedNicks(*m_window).contains(peer.toLower()));

    // What is typed there goes to the nick, and shows there.
    select(tab);
    const int before = int(m_server->lines().size());
    submit(u"hello you"_s);
    QVERIFY(m_server->waitForLine(u"PRIVMSG %1 :hello you"_s.arg(peer)));
    QCOMPARE(lines(tab).constLast(), u"<me> hello you"_s);
    submit(u"/whois %1"_s.arg(peer));
    QVERIFY(m_server->waitForLine(u"WHOIS "_s + peer));
    send({u":irc.test 311 me %1 u h * :Real"_s.arg(peer), u":irc.test 318 me %1 :End of WHOIS"_s.arg(peer)});
    sync();
    // The answer to WHOIS belongs in the tab where it was asked for. The request needs the nick as
    // well, so a tab name used by mistake would show on the wire.
    QVERIFY(lines(tab).contains(u"*** WHOIS %1: u@h (Real)"_s.arg(peer)));

    // The fixed tabs are untouched, and "/list" still fills the directory.
    QVERIFY(A::view(*m_window, u"Server"_s));
    listChannels({u"#new"_s});
    const QWidget* list = A::tabs(*m_window).value(TabNames::list()).page;
    QVERIFY(list);
    auto* tree = list->findChild<QTreeWidget*>();
    QVERIFY(tree);
    // One row after this listing, also where "#old" was listed before: a new listing replaces the
    // former one and does not add to it.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), u"#new"_s);
    // The directory has a tree and no chat view. One here, or a peer nick on either fixed tab,
    // would mean that the private chat had taken over that tab's record.
    QCOMPARE(A::tabs(*m_window).value(TabNames::list()).chatView, nullptr);
    QCOMPARE(A::tabs(*m_window).value(TabNames::list()).peerNick, QString());
    QCOMPARE(A::tabs(*m_window).value(TabNames::server()).peerNick, QString());

    // Closing the tab forgets the WATCH under the nick.
    A::closeTab(*m_window, A::indexOf(*m_window, tab));
    QVERIFY(m_server->waitForLine(u"WATCH -"_s + peer));
    QVERIFY(A::findPrivateChatTab(*m_window, peer).isEmpty());
    // A name of the window's own making never reaches the wire.
    const QStringList sent = wireLinesSince(before);
    for (const QString& wire : sent)
        QVERIFY2(tab == peer || !wire.contains(tab), qPrintable(wire));
}

// Lines without a sender or a channel: no tab is opened for them, and no WATCH.
void TestChannelEvents::linesWithoutAName_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("shownRaw"); // the line itself shows in "Server"
    // The columns say whether the raw line still shows up in "Server". It does for the messages
    // without a sender and does not for the PART and KICK lines.
    QTest::newRow("private message without a prefix") << u"PRIVMSG me :x"_s << true;
    QTest::newRow("the same in lower case") << u"privmsg me :x"_s << true;
    QTest::newRow("part without a channel") << u":carl!u@h PART"_s << false;
    QTest::newRow("part with an empty channel") << u":carl!u@h PART :"_s << false;
    QTest::newRow("own part without a channel") << u":me!u@h PART"_s << false;
    QTest::newRow("kick without a channel") << u":carl!u@h KICK"_s << false;
    QTest::newRow("kick of the own nick without a channel") << u":carl!u@h KICK  me :out"_s << false;
}

void TestChannelEvents::linesWithoutAName()
{
    QFETCH(QString, line);
    QFETCH(bool, shownRaw);
    startSession();
    const QStringList tabsBefore = A::tabNames(*m_window);
    const QString membersA = members(u"#a"_s);
    const qsizetype serverBefore = serverText().size();
    const int before = int(m_server->lines().size());
    send({line});
    sync();

    QCOMPARE(A::tabNames(*m_window), tabsBefore);
    // A line without a name could leave a record under the empty string. Comparing the number of
    // records with the number of tabs also finds a record that has no tab.
    QVERIFY(!A::tabs(*m_window).contains(QString()));
    QCOMPARE(A::tabs(*m_window).size(), A::tabWidget(*m_window)->count());
    // An own PART or a KICK of the own nick drops a channel's list; without a channel's name it
    // must not touch the list of the current one.
    QCOMPARE(members(u"#a"_s), membersA);
    QCOMPARE(serverText().mid(serverBefore), QStringList());
    QCOMPARE(lines(u"Server"_s).contains(u"<< "_s + line), shownRaw);
    // The window still writes what it is asked to: the last line on the wire is the test's.
    submit(u"/raw PING :after"_s);
    QVERIFY(m_server->waitForLine(u"PING :after"_s));
    // The wire keeps the order of writing, so a WATCH or PART set off by the odd line would stand
    // before the PING and make this comparison fail.
    QCOMPARE(wireLinesSince(before), QStringList{u"PING :after"_s});
}

void TestChannelEvents::modes_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("membersA");
    QTest::addColumn<QStringList>("linesA"); // new lines only
    QTest::addColumn<bool>("operator_");

    const QString a = u"@me +v bob carol"_s;
    // Each mode line in a channel begins with "* ", so the rows leave it out and name just the
    // rest.
    const auto modeLines = [](const QStringList& lines) {
        QStringList shown;
        for (const QString& line : lines)
            shown << u"* "_s + line;
        return shown;
    };
    // The own nick starts as "@me" in #a, so most rows end with operator rights and use the
    // default. The rows that take them away pass false.
    const auto row = [&](const char* name, const QStringList& script, const QString& members,
                         const QStringList& lines, bool operator_ = true) {
        QTest::newRow(name) << script << members << modeLines(lines) << operator_;
    };

    // bob joins me in the "@" rank and goes first there by name: "@bob @me", then "+v", then
    // carol.
    row("an op is given", {u":me!u@h MODE #a +o bob"_s}, u"@bob @me +v carol"_s, {u"me sets mode +o bob"_s});
    // The letters use up the parameters from left to right: o takes carol, v takes bob, and the v
    // after the minus takes the member named v. That one loses its voice and drops to the plain
    // members.
    row("several letters, several members", {u":me!u@h MODE #a +ov-v carol bob v"_s}, u"@carol @me +bob v"_s,
        {u"me sets mode +ov-v carol bob v"_s});
    // The list shows the highest prefix a member has but remembers the others. Taking the op from
    // bob uncovers the voice given before, so he ends as "+bob" and not as "bob".
    row("taking the op leaves the voice",
        {u":me!u@h MODE #a +v bob"_s, u":me!u@h MODE #a +o bob"_s, u":me!u@h MODE #a -o bob"_s},
        u"@me +bob +v carol"_s,
        {u"me sets mode +v bob"_s, u"me sets mode +o bob"_s, u"me sets mode -o bob"_s});
    row("a voice below the op changes nothing shown", {u":me!u@h MODE #a +v me"_s, u":me!u@h MODE #a -v me"_s}, a,
        {u"me sets mode +v me"_s, u"me sets mode -v me"_s});
    // The own entry falls to the plain members and is sorted by name behind carol. Operator rights
    // go with the prefix.
    row("the own op is taken", {u":op!o@h MODE #a -o me"_s}, u"+v bob carol me"_s, {u"op sets mode -o me"_s},
        false);
    // Half-op counts as operator for the window, voice does not; compare this row with the next.
    row("the own op is taken, a half-op given", {u":op!o@h MODE #a -o+h me me"_s}, u"%me +v bob carol"_s,
        {u"op sets mode -o+h me me"_s});
    row("the own voice is kept", {u":op!o@h MODE #a +v me"_s, u":op!o@h MODE #a -o me"_s}, u"+me +v bob carol"_s,
        {u"op sets mode +v me"_s, u"op sets mode -o me"_s}, false);
    // The ban letter takes a parameter, but that is a mask and not a member. Its text begins with
    // bob's nick, and bob stays as he was.
    row("a ban is shown", {u":me!u@h MODE #a +b bob!*@*"_s}, a, {u"me sets mode +b bob!*@*"_s});
    row("channel flags from the server", {u":irc.test MODE #a +nt"_s}, a, {u"irc.test sets mode +nt"_s});
    // k takes "key", o takes "bob" and l takes "5". If k took nothing, the op would go to "key"
    // and bob would stay plain.
    row("a key and a limit take their parameters", {u":me!u@h MODE #a +kol key bob 5"_s}, u"@bob @me +v carol"_s,
        {u"me sets mode +kol key bob 5"_s});
    // Several prefixes per name are kept as a set. alice has @ and +, so without the op she shows
    // "+"; carol has ~ and &, so without q she shows "&".
    row("multi-prefix names fill the set",
        {u":irc.test 353 me = #a :@+alice ~&carol +bob @me"_s, u":irc.test 366 me #a :End of NAMES list"_s,
         u":me!u@h MODE #a -o alice"_s, u":me!u@h MODE #a -q carol"_s},
        u"&carol @me +alice +bob"_s, {u"me sets mode -o alice"_s, u"me sets mode -q carol"_s});
    // The announcement pairs the letters with the symbols by place: Y with !, o with @, v with +.
    // bob becomes "!bob" and ranks above "@me". h is not in the announced set, so carol stays
    // plain.
    row("the server's own prefixes",
        {u":irc.test 005 me PREFIX=(Yov)!@+ :are supported by this server"_s, u":op!o@h MODE #a +Y bob"_s,
         u":op!o@h MODE #a +h carol"_s},
        u"!bob @me +v carol"_s, {u"op sets mode +Y bob"_s, u"op sets mode +h carol"_s});
    // Hostile input changes no member it cannot name.
    row("too few parameters", {u":op!o@h MODE #a +oo bob"_s}, u"@bob @me +v carol"_s, {u"op sets mode +oo bob"_s});
    row("a nick not listed", {u":op!o@h MODE #a +o zed"_s}, a, {u"op sets mode +o zed"_s});
    // Z takes no parameter, so bob is left for the o that follows it.
    row("unknown letters", {u":op!o@h MODE #a +Zo bob"_s}, u"@bob @me +v carol"_s, {u"op sets mode +Zo bob"_s});
    // The second o finds bob already an operator and changes nothing, and the v taken from carol
    // was never there. The line is shown as sent all the same.
    row("a prefix twice, or taken from one without it", {u":op!o@h MODE #a +oo-v bob bob carol"_s},
        u"@bob @me +v carol"_s, {u"op sets mode +oo-v bob bob carol"_s});
}

void TestChannelEvents::modes()
{
    QFETCH(QStringList, script);
    QFETCH(QString, membersA);
    QFETCH(QStringList, linesA);
    QFETCH(bool, operator_);

    startSession();
    const qsizetype before = lines(u"#a"_s).size();
    const qsizetype bBefore = lines(u"#b"_s).size();
    send(script);
    sync();
    QCOMPARE(members(u"#a"_s), membersA);
    QCOMPARE(lines(u"#a"_s).mid(before), linesA);
    // A mode belongs to one channel. bob and me are members of #b too, so this catches a change
    // that is shown there by nick.
    QCOMPARE(lines(u"#b"_s).size(), bBefore);
    checkShownAsStored(u"#a"_s);
    QCOMPARE(A::isUserOperator(*m_window, u"#a"_s), operator_);
    // The button to edit the topic follows the operator state. isHidden() tells whether the button
    // itself was hidden, so it also works while the window is not on screen.
    QCOMPARE(!A::tabs(*m_window).value(u"#a"_s).editTopicBtn->isHidden(), operator_);
}

// Just given the op in a channel that is not shown, the user may edit its topic there.
void TestChannelEvents::modeOnAChannelWithoutATab()
{
    startSession();
    // #zz has no tab and no list, and its mode must create neither. #b has both without being
    // current, so its list and line change while the widget goes on showing #a.
    send({u":op!o@h MODE #zz +o bob"_s, u":op!o@h MODE #b +o me"_s});
    sync();
    QCOMPARE(A::tabNames(*m_window), words(u"Server #a #b dave"_s));
    QCOMPARE(members(u"#b"_s), u"@me bob"_s);
    QCOMPARE(lines(u"#b"_s).constLast(), u"* op sets mode +o me"_s);
    QVERIFY(A::isUserOperator(*m_window, u"#b"_s));
    select(u"#b"_s);
    QVERIFY(!A::tabs(*m_window).value(u"#b"_s).editTopicBtn->isHidden());
    checkShownAsStored(u"#b"_s);
}

// Many member events in one read (a netsplit, a mass op): the widget and
// the completion list come out as the stored list, in its order.
void TestChannelEvents::burstsInOneRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected"); // the members of #big once the burst is in
    // The even members quit in the first row, the odd ones get the op in the second and an "a" for
    // their "m" in the third. The x names quit in all three and so appear in none.
    QTest::newRow("quits") << u"quit"_s << u"@me m01 m03 m05 m07 m09"_s;
    QTest::newRow("ops") << u"op"_s << u"@m01 @m03 @m05 @m07 @m09 @me m00 m02 m04 m06 m08"_s;
    QTest::newRow("renames") << u"nick"_s << u"@me a01 a03 a05 a07 a09 m00 m02 m04 m06 m08"_s;
}

void TestChannelEvents::burstsInOneRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    startSession();
    // Ten members the test names, and enough others to make the burst long.
    QStringList names = {u"@me"_s};
    // Padded to two digits, m00 to m09, so that the order by name is the order by number. The x
    // names get three digits for the same reason.
    for (int i = 0; i < 10; ++i)
        names << u"m%1"_s.arg(i, 2, 10, QChar(u'0'));
    QStringList others;
    for (int i = 0; i < 200; ++i)
        others << u"x%1"_s.arg(i, 3, 10, QChar(u'0'));
    send({u":me!u@h JOIN #big"_s, u":irc.test 353 me = #big :"_s + (names + others).join(u' '),
          u":irc.test 366 me #big :End of NAMES list"_s});
    sync();
    select(u"#big"_s);

    // All lines go into one block with their own line ends, written in a single call, so the
    // window can get many events in one read. send() would write them one at a time.
    QByteArray burst;
    for (const QString& other : std::as_const(others))
        burst += ":" + other.toUtf8() + "!u@h QUIT :*.net *.split\r\n";
    // i takes 1, 3, 5, 7 and 9. For i = 3, "quit" removes m02, "op" lifts m03 and "nick" turns m03
    // into a03, as mid(1) cuts the "m" off. These come after the 200 quits in the same block.
    for (int i = 1; i < 10; i += 2) {
        const QByteArray nick = u"m%1"_s.arg(i, 2, 10, QChar(u'0')).toUtf8();
        const QByteArray even = u"m%1"_s.arg(i - 1, 2, 10, QChar(u'0')).toUtf8();
        if (kind == u"quit"_s)
            burst += ":" + even + "!u@h QUIT :*.net *.split\r\n";
        else if (kind == u"op"_s)
            burst += ":me!u@h MODE #big +o " + nick + "\r\n";
        else
            burst += ":" + nick + "!u@h NICK a" + nick.mid(1) + "\r\n";
    }
    m_server->send(burst);
    sync();
    QCOMPARE(members(u"#big"_s), expected);
    checkShownAsStored(u"#big"_s);
}

void TestChannelEvents::menuEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("pending");
    QTest::addColumn<bool>("away");
    QTest::addColumn<QStringList>("entries");
    // The empty text in the middle is the separator, whose action has no text. It has to be
    // listed, since the whole menu is compared.
    const QStringList other = {u"Open Private Chat"_s, u"Whois"_s, QString(), u"Kick"_s, u"Ban"_s, u"Kick/Ban"_s};
    QTest::newRow("another member") << u"+v"_s << QString() << false << other;
    QTest::newRow("own entry") << u"@me"_s << QString() << false
                               << QStringList{u"Marked Away..."_s, u"Change Nick..."_s};
    QTest::newRow("own entry while away") << u"@me"_s << QString() << true
                                          << QStringList{u"Unmark Away"_s, u"Change Nick..."_s};
    // A nick that was asked for and not yet confirmed already counts as the user's own, whatever
    // its case: "Carol" makes the entry "carol" get the own menu.
    QTest::newRow("the nick asked for is own") << u"carol"_s << u"Carol"_s << false
                                               << QStringList{u"Marked Away..."_s, u"Change Nick..."_s};
    // The nick still in use stays the user's own while another is pending.
    QTest::newRow("own entry while another nick is asked for") << u"@me"_s << u"other"_s << false
                                                               << QStringList{u"Marked Away..."_s, u"Change Nick..."_s};
}

void TestChannelEvents::menuEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, pending);
    QFETCH(bool, away);
    QFETCH(QStringList, entries);
    startSession();
    showWindow();
    // Both states are set directly in the window, without a command or an answer from the server,
    // so the menu alone is under test.
    A::setPendingNick(*m_window, pending);
    A::setAway(*m_window, away, QString());

    QStringList shown;
    withMemberMenu(entry, [&](QMenu* menu) {
        const QList<QAction*> actions = menu->actions();
        for (const QAction* action : actions)
            shown << action->text();
        // Nothing is chosen, so the menu has to be closed here; otherwise its loop would go on and
        // withMemberMenu() would not come back.
        menu->close();
    });
    QCOMPARE(shown, entries);
}

void TestChannelEvents::menuWireLines_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("wire");
    QTest::newRow("Kick") << u"#a"_s << u"Kick"_s << QStringList{u"KICK #a bob :Requested"_s};
    QTest::newRow("Ban") << u"#a"_s << u"Ban"_s << QStringList{u"MODE #a +b bob!*@*"_s};
    // The order counts, as the lists are compared whole: first the ban, then the kick, which has
    // its own reason, "Banned" and not "Requested".
    QTest::newRow("Kick/Ban")
        << u"#a"_s << u"Kick/Ban"_s << QStringList{u"MODE #a +b bob!*@*"_s, u"KICK #a bob :Banned"_s};
    QTest::newRow("Whois") << u"#a"_s << u"Whois"_s << QStringList{u"WHOIS bob"_s};
    QTest::newRow("Open Private Chat") << u"#a"_s << u"Open Private Chat"_s << QStringList{u"WATCH +bob"_s};
    // Filled in one pass: the channel's "%2" stays as it is.
    QTest::newRow("Kick/Ban, placeholders in the channel")
        << u"#50%2off"_s << u"Kick/Ban"_s
        << QStringList{u"MODE #50%2off +b bob!*@*"_s, u"KICK #50%2off bob :Banned"_s};
    // The entries name no channel: an "&" in it only reaches the wire.
    QTest::newRow("Kick/Ban, an & in the channel")
        << u"#rock&roll"_s << u"Kick/Ban"_s
        << QStringList{u"MODE #rock&roll +b bob!*@*"_s, u"KICK #rock&roll bob :Banned"_s};
}

void TestChannelEvents::menuWireLines()
{
    QFETCH(QString, channel);
    QFETCH(QString, choice);
    QFETCH(QStringList, wire);
    startSession();
    // Joins the row's channel with its own names, #a among them, so that each row finds an
    // operator and bob in the channel it is about.
    send({u":me!u@h JOIN "_s + channel, u":irc.test 353 me = %1 :@me bob"_s.arg(channel),
          u":irc.test 366 me %1 :End of NAMES list"_s.arg(channel)});
    sync();
    select(channel);
    showWindow();
    // The window asks for the names of the channel itself. That line has to be on the wire before
    // the count below, or it would be taken for one of the menu's.
    QVERIFY(m_server->waitForLine(u"NAMES "_s + channel));
    const int sent = int(m_server->lines().size());

    withMemberMenu(u"bob"_s, [&](QMenu* menu) { choose(menu, choice); });
    // Waits for the last line expected, so that the comparison sees all of them.
    QVERIFY(m_server->waitForLine(wire.constLast()));
    QCOMPARE(wireLinesSince(sent), wire);
    if (choice == u"Whois"_s)
        QCOMPARE(A::whoisTargetTab(*m_window), channel);
    if (choice == u"Open Private Chat"_s)
        QCOMPARE(A::currentTab(*m_window), u"bob"_s);
}

// The list changes while the menu is open: the entry it was opened on goes.
void TestChannelEvents::menuActsOnTheNickItWasOpenedFor_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("wire");
    QTest::newRow("Kick") << u"Kick"_s << u"KICK #a bob :Requested"_s;
    QTest::newRow("Whois") << u"Whois"_s << u"WHOIS bob"_s;
    QTest::newRow("Open Private Chat") << u"Open Private Chat"_s << u"WATCH +bob"_s;
}

void TestChannelEvents::menuActsOnTheNickItWasOpenedFor()
{
    QFETCH(QString, choice);
    QFETCH(QString, wire);
    startSession();
    showWindow();
    const int sent = int(m_server->lines().size());

    // While the menu is open, bob leaves, the list is filled anew and another tab becomes current.
    // The choice after that must still use the nick and the channel from when the menu was opened.
    withMemberMenu(u"bob"_s, [&](QMenu* menu) {
        send({u":bob!b@h PART #a :bye"_s, u":irc.test 353 me = #a :@me carol erin"_s,
              u":irc.test 366 me #a :End of NAMES list"_s});
        // The retry runs the event loop inside the menu's own, which lets the window handle the
        // lines although the menu is still open.
        QTRY_COMPARE(A::memberTexts(*m_window), words(u"@me carol erin"_s));
        select(u"#b"_s);
        choose(menu, choice);
    });
    QVERIFY(m_server->waitForLine(wire));
    QCOMPARE(wireLinesSince(sent), QStringList{wire});
    // #b is current when Whois is chosen, but the answer is due in #a, where the menu was opened.
    if (choice == u"Whois"_s)
        QCOMPARE(A::whoisTargetTab(*m_window), u"#a"_s);
    if (choice == u"Open Private Chat"_s)
        QCOMPARE(A::currentTab(*m_window), u"bob"_s);
}

void TestChannelEvents::noMenuOffTheEntries()
{
    startSession();
    showWindow();
    bool opened = false;
    // Should a menu open after all, its loop would hold up the call below. The timer then closes
    // it and notes it, so the test fails instead of hanging.
    QTimer::singleShot(0, this, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    const QRect last = users()->visualItemRect(users()->item(users()->count() - 1));
    // The point is 40 pixels below the last entry, where no item lies. The request is made
    // directly to the window's handler and not through an event.
    A::showUserContextMenu(*m_window, QPoint(last.center().x(), last.bottom() + 40));
    // When no menu opens, no loop has run yet; this gives the timer its turn before the result is
    // read.
    QTest::qWait(0);
    QVERIFY(!opened);
}

void TestChannelEvents::doubleClick()
{
    startSession();
    showWindow();
    // A double click reaches a widget after a first click on the same spot, so both are sent. The
    // place is looked up on each call, because the items are made anew when the tab changes.
    const auto doubleClick = [this](const QString& entry) {
        const QPoint pos = entryPos(entry);
        QTest::mouseClick(users()->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(users()->viewport(), Qt::LeftButton, {}, pos);
    };

    // The own entry opens nothing.
    doubleClick(u"@me"_s);
    QCOMPARE(A::tabNames(*m_window), words(u"Server #a #b dave"_s));

    const int sent = int(m_server->lines().size());
    doubleClick(u"carol"_s);
    QCOMPARE(A::currentTab(*m_window), u"carol"_s);
    QVERIFY(m_server->waitForLine(u"WATCH +carol"_s));
    select(u"#a"_s);
    doubleClick(u"carol"_s);
    QCOMPARE(A::currentTab(*m_window), u"carol"_s);
    sync();
    // Two double clicks, one WATCH: the second finds carol's tab open and just goes to it.
    QCOMPARE(wireLinesSince(sent), QStringList{u"WATCH +carol"_s});

    // Disconnected, nothing happens.
    select(u"#b"_s);
    m_server->closeClient();
    QTRY_VERIFY(!m_window->connection()->isConnected());
    QCOMPARE(users()->count(), 0);
    // Losing the connection emptied the list, so bob is put back into the store by hand. The two
    // tab changes that follow bring him into the widget, where there is then an entry to click on.
    A::channelUsers(*m_window).insert(u"#b"_s, {u"bob"_s});
    select(u"#a"_s);
    select(u"#b"_s);
    doubleClick(u"bob"_s);
    QCOMPARE(A::currentTab(*m_window), u"#b"_s);
    QVERIFY(!A::tabs(*m_window).contains(u"bob"_s));
}

void TestChannelEvents::split()
{
    startSession();
    showWindow();
    QSplitter* splitter = A::splitter(*m_window);
    // The splitter is laid out at 1000 pixels whatever the window's frame takes.
    m_window->resize(m_window->width() + 1000 - splitter->width(), m_window->height());
    QTRY_COMPARE(splitter->width(), 1000);
    A::adjustSplitterToRatio(*m_window);
    // 800 and 200, as the splitter lays them out: in proportion over the 992
    // pixels its 8 pixel handle leaves.
    const QList<int> channel = {794, 198};
    QCOMPARE(splitter->sizes(), channel);

    select(u"Server"_s);
    // "Server" has no members, so the list gives up its whole width. Back in #a the split is the
    // same as before, not one worked out from zero.
    QTRY_COMPARE(splitter->sizes(), (QList<int>{992, 0}));
    select(u"#a"_s);
    QTRY_COMPARE(splitter->sizes(), channel);
}

void TestChannelEvents::ownEntryLooksAway()
{
    startSession();
    // value(0) gives a null pointer when nothing is found, so a missing entry fails the check
    // below and is not used.
    QListWidgetItem* own = users()->findItems(u"@me"_s, Qt::MatchExactly).value(0);
    QVERIFY(own);
    A::setAway(*m_window, true, u"lunch"_s);
    A::updateOwnUserAppearance(*m_window);
    QVERIFY(own->font().italic());
    QCOMPARE(own->foreground(), QBrush(QColor(0xAA, 0xAA, 0xAA)));
    // The look belongs to the own entry; item 1 is "+v", the next in the list.
    QCOMPARE(users()->item(1)->font().italic(), false);

    // Kept through a tab change, which builds the items again.
    select(u"#b"_s);
    // The item has to be found again: `own` belonged to the list of #a, and its items are gone
    // after the tab change. In #b the entry has no prefix.
    QListWidgetItem* ownInB = users()->findItems(u"me"_s, Qt::MatchExactly).value(0);
    QVERIFY(ownInB && ownInB->font().italic());

    A::setAway(*m_window, false, QString());
    A::updateOwnUserAppearance(*m_window);
    // The same item is looked at before and after, so the update has to change it in place. The
    // colour goes back to the unset one, not to a fixed black.
    QVERIFY(!ownInB->font().italic());
    QCOMPARE(ownInB->foreground(), QBrush(QColor()));
}

void TestChannelEvents::completion()
{
    startSession();
    send({u":me!u@h JOIN #c"_s, u":irc.test 353 me = #c :@Op +v me"_s, u":irc.test 366 me #c :End of NAMES list"_s});
    sync();
    // Asks the completer for its model on each call, so the result is the list as it stands then.
    const auto candidates = [this] {
        return qobject_cast<QStringListModel*>(A::completer(*m_window)->model())->stringList();
    };
    select(u"#c"_s);
    // The order is that of the member list, by rank, and the nicks come without their prefixes but
    // in their own spelling.
    QCOMPARE(candidates(), words(u"Op v me"_s));
    select(u"dave"_s);
    // In a private tab there are two candidates, the peer and then the own nick. In "Server" the
    // own nick is the one left.
    QCOMPARE(candidates(), words(u"dave me"_s));
    select(u"Server"_s);
    QCOMPARE(candidates(), words(u"me"_s));

    // In the current channel it follows each member event.
    select(u"#a"_s);
    send({u":erin!e@h JOIN #a"_s});
    sync();
    QCOMPARE(candidates(), words(u"me v bob carol erin"_s));
    send({u":bob!b@h NICK robert"_s, u":carol!c@h QUIT :gone"_s, u":erin!e@h PART #a"_s});
    sync();
    // Three kinds of change in one go: bob stays under his new nick, carol has quit and erin has
    // left.
    QCOMPARE(candidates(), words(u"me v robert"_s));
    send({u":irc.test 353 me = #a :@me zed"_s, u":irc.test 366 me #a :End of NAMES list"_s});
    sync();
    QCOMPARE(candidates(), words(u"me zed"_s));
}

// Each row is a NAMES reply for #a. The line between no and yes runs between voice and half-op.
void TestChannelEvents::isUserOperator_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<bool>("operator_");
    QTest::newRow("voice") << u"+me bob"_s << false;
    QTest::newRow("half-op") << u"%me bob"_s << true;
    QTest::newRow("op") << u"@me"_s << true;
    QTest::newRow("admin") << u"&me"_s << true;
    QTest::newRow("owner") << u"~me"_s << true;
    // An op in the channel is not enough; it has to be on the own entry.
    QTest::newRow("plain") << u"me @bob"_s << false;
    // "@Me" is not taken for "me": this lookup compares the nick exactly, unlike the one that
    // finds a joiner already listed.
    QTest::newRow("another nick's case") << u"@Me"_s << false;
    QTest::newRow("not listed") << u"@bob"_s << false;
}

void TestChannelEvents::isUserOperator()
{
    QFETCH(QString, names);
    QFETCH(bool, operator_);
    startSession();
    send({u":irc.test 353 me = #a :"_s + names, u":irc.test 366 me #a :End of NAMES list"_s});
    sync();
    QCOMPARE(A::isUserOperator(*m_window, u"#a"_s), operator_);
    QCOMPARE(!A::tabs(*m_window).value(u"#a"_s).editTopicBtn->isHidden(), operator_);
    // A channel without a list gives false like any other no.
    QVERIFY(!A::isUserOperator(*m_window, u"#nowhere"_s));

    // Disconnected, whatever the entry.
    m_server->closeClient();
    QTRY_VERIFY(!m_window->connection()->isConnected());
    // The entries are put back after the disconnect, so that the answer depends on the connection
    // alone: even "@me" or "~me" gives no rights now.
    A::channelUsers(*m_window).insert(u"#a"_s, words(names));
    QVERIFY(!A::isUserOperator(*m_window, u"#a"_s));
}

// Makes the application object that widgets need and runs the slots. The class is defined in a
// source file, so the generated code for its Q_OBJECT is included after it, where the class is
// known.
QTEST_MAIN(TestChannelEvents)
#include "tst_channelevents.moc"
