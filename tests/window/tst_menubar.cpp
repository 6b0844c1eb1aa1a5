// The menu bar, driven through its own menus: what each one holds, in order,
// and what each entry does when triggered.

#include "ConnectDialog.h"
#include "InputLineFixture.h"
#include "ModalWatcher.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

const QString Separator = u"-"_s;
const QString List = u"List"_s;

} // namespace

// Every test gets its own connected window: init() starts it before the test and cleanup() checks
// the modal watcher and stops it. Menus and entries are looked up by the text a user sees, so
// renaming an entry in the window breaks the lookup here. Tests that open a modal window queue its
// answer on the watcher first and trigger the entry afterwards.
class TestMenuBar : public QObject, protected InputLineFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menusInOrder();
    void entries_data();
    void entries();
    void connectOpensTheDialog();
    void connectionEntries_data();
    void connectionEntries();
    void awayEntryFollowsTheAwayState();
    void dialogEntries_data();
    void dialogEntries();
    void channelListBeforeRegistration();
    void channelListAfterRegistration();
    void channelListTwiceReusesTheTab();
    // Last: once the application has quit, it takes no further modal dialog.
    void quitEndsTheEventLoop_data();
    void quitEndsTheEventLoop();

private:
    QMenu* menu(const QString& title) const;
    QAction* entry(const QString& menuTitle, const QString& text) const;
    void trigger(const QString& menuTitle, const QString& text);
    QTreeWidget* tree() const { return m_window->findChild<QTreeWidget*>(u"channelListTree"_s); }
    // Starts the application's own event loop, runs the action from inside it,
    // and gives what the loop returned: 0 when the action quit it, -1 when a
    // safety timer had to.
    int runAndQuit(const std::function<void()>& action);

    ModalWatcher* m_watcher = nullptr;
};

void TestMenuBar::init()
{
    // The window must exist before the watcher, which is built on it. startConnected() leaves the
    // connection open but not registered, the state channelListBeforeRegistration() relies on.
    startConnected();
    m_watcher = new ModalWatcher(m_window.get());
}

// Runs after each test, so a step queued with onNext() or clickButton() that no dialog used up
// makes the test fail here, as does a modal window nobody expected. Both are read while the window
// still stands.
void TestMenuBar::cleanup()
{
    QCOMPARE(m_watcher->unexpected(), QStringList());
    QCOMPARE(m_watcher->pendingSteps(), 0);
    stopWindow();
}

// Matches the title exactly, with its mnemonic mark: "&Server" finds the menu, "Server" does not.
// Gives null when no menu has that title.
QMenu* TestMenuBar::menu(const QString& title) const
{
    const QList<QAction*> menus = m_window->menuBar()->actions();
    for (QAction* a : menus) {
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return nullptr;
}

// Gives null both for a missing menu and for a missing entry, which lets
// awayEntryFollowsTheAwayState() use it to show that a text is gone.
QAction* TestMenuBar::entry(const QString& menuTitle, const QString& text) const
{
    QMenu* m = menu(menuTitle);
    if (!m)
        return nullptr;
    const QList<QAction*> actions = m->actions();
    for (QAction* a : actions) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

void TestMenuBar::trigger(const QString& menuTitle, const QString& text)
{
    QAction* a = entry(menuTitle, text);
    // A failed QVERIFY2 returns from this helper alone: the test is marked as failed, but the
    // caller runs on with its next line.
    QVERIFY2(a, qPrintable(menuTitle + u" / "_s + text));
    a->trigger();
}

int TestMenuBar::runAndQuit(const std::function<void()>& action)
{
    // The zero timer fires once exec() below is running. Run before that, the action would have no
    // loop to end, because exit() has no effect until a loop has started.
    QTimer::singleShot(0, m_window.get(), action);
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    // Five seconds bound the wait when the action does not quit. The timer is local, so after a
    // normal quit it is destroyed here and cannot end a later loop.
    safety.start(5000);
    return QCoreApplication::exec();
}

void TestMenuBar::menusInOrder()
{
    QStringList titles;
    const QList<QAction*> menus = m_window->menuBar()->actions();
    for (const QAction* a : menus) {
        // menu() is called with these titles further down and its result used unchecked, so an
        // action without a menu has to stop the test here.
        QVERIFY(a->menu());
        titles << a->text();
    }
    QCOMPARE(titles, (QStringList{u"&Server"_s, u"&User"_s, u"&Channel"_s, u"&Settings"_s, u"About"_s}));
    // Separators count as entries: the 6 of the first menu are four commands and two separators.
    // The sizes add up to 13, the number of rows in entries_data(), so an entry added to a menu
    // needs a row there too.
    const QList<int> sizes{6, 2, 2, 1, 2};
    for (qsizetype i = 0; i < titles.size(); ++i)
        QCOMPARE(menu(titles.at(i))->actions().size(), sizes.at(i));
}

void TestMenuBar::entries_data()
{
    QTest::addColumn<QString>("menuTitle");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text"); // "-": a separator
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QAction::MenuRole>("role");
    // TextHeuristicRole is what a QAction has by default: on macOS Qt may then move the entry to
    // the application menu, judging by its text. NoRole keeps an entry where it was put, which
    // matters for texts such as Quit, Preferences and About.
    const QAction::MenuRole usual = QAction::TextHeuristicRole;
    const QAction::MenuRole none = QAction::NoRole;
    const auto row = [](const QString& menuTitle, int position, const QString& text, const QKeySequence& key,
                        QAction::MenuRole role) {
        QTest::addRow("%s %d", qPrintable(menuTitle), position) << menuTitle << position << text << key << role;
    };
    // Ctrl+Q: the platform's Quit key here, and the fallback where the platform has none (offscreen).
    row(u"&Server"_s, 0, u"&Connect..."_s, {}, usual);
    row(u"&Server"_s, 1, u"&Disconnect"_s, {}, usual);
    row(u"&Server"_s, 2, Separator, {}, usual);
    row(u"&Server"_s, 3, u"&Reconnect"_s, {}, usual);
    row(u"&Server"_s, 4, Separator, {}, usual);
    row(u"&Server"_s, 5, u"&Quit"_s, QKeySequence(Qt::CTRL | Qt::Key_Q), none);
    row(u"&User"_s, 0, u"Marked Away..."_s, {}, usual);
    row(u"&User"_s, 1, u"Change Nick..."_s, {}, usual);
    row(u"&Channel"_s, 0, u"&Join channel..."_s, {}, usual);
    row(u"&Channel"_s, 1, u"Channel &List"_s, {}, usual);
    row(u"&Settings"_s, 0, u"&Preferences..."_s, {}, none);
    row(u"About"_s, 0, u"About Velmora"_s, {}, none);
    row(u"About"_s, 1, u"Help"_s, {}, none);
}

void TestMenuBar::entries()
{
    QFETCH(QString, menuTitle);
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QAction::MenuRole, role);
    QMenu* m = menu(menuTitle);
    QVERIFY(m);
    // Checked first because at() requires a valid index.
    QVERIFY(position < m->actions().size());
    const QAction* a = m->actions().at(position);
    // A separator row ends here; its shortcut and role columns are filled in but not compared.
    if (text == Separator) {
        QVERIFY(a->isSeparator());
        return;
    }
    QVERIFY(!a->isSeparator());
    QCOMPARE(a->text(), text);
    QCOMPARE(a->shortcut(), shortcut);
    QCOMPARE(a->menuRole(), role);
    QVERIFY(!a->isCheckable());
    // This holds for "Channel &List" as well, although the connection is not registered yet;
    // channelListBeforeRegistration() shows that triggering it then changes nothing.
    QVERIFY(a->isEnabled());
    QVERIFY(!a->menu());
}

void TestMenuBar::connectOpensTheDialog()
{
    // Without this check, a dialog that existed from the start would pass for one opened by the
    // entry.
    QVERIFY(!m_window->findChild<ConnectDialog*>());
    trigger(u"&Server"_s, u"&Connect..."_s);
    auto* dialog = m_window->findChild<ConnectDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // A modeless dialog lets trigger() return while it is open, so the test can look at it
    // directly and needs no watcher step.
    QVERIFY(!dialog->isModal());
    dialog->close();
}

void TestMenuBar::connectionEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("connected");
    // The connection made in init() counts as the first, so 1 means no new one was opened and 2
    // means one reconnect.
    QTest::addColumn<int>("clientsAfter"); // connections the server has seen in the end
    QTest::newRow("disconnect") << u"&Disconnect"_s << true << 1;
    QTest::newRow("reconnect") << u"&Reconnect"_s << true << 2;
    QTest::newRow("disconnect while not connected") << u"&Disconnect"_s << false << 1;
    QTest::newRow("reconnect while not connected") << u"&Reconnect"_s << false << 1;
}

void TestMenuBar::connectionEntries()
{
    QFETCH(QString, text);
    QFETCH(bool, connected);
    QFETCH(int, clientsAfter);
    if (!connected) {
        // The connection is dropped first for the "not connected" rows. The server and the client
        // notice the end at different moments, so the test waits for both before it triggers
        // anything.
        irc()->disconnectFromServer();
        QVERIFY(m_server->waitForDisconnect());
        QTRY_VERIFY(!irc()->isConnected());
    }
    // Counts what the first connection has sent so far. For the rows without a connection the
    // number must be the same at the end: the entry may not write anything.
    const qsizetype before = m_server->lines(0).size();
    trigger(u"&Server"_s, text);
    if (connected) {
        // Reconnect goes through the same farewell as Disconnect: connection 0 gets its QUIT and
        // closes before the second one is looked for.
        QVERIFY(m_server->waitForLine(u"QUIT :Velmora leaving"_s, 0));
        QVERIFY(m_server->waitForDisconnect(0));
    }
    if (clientsAfter > 1) {
        QVERIFY(m_server->waitForClient(clientsAfter));
        QTRY_VERIFY(irc()->isConnected());
        // A new connection has to introduce itself again, so a NICK line is expected after the
        // reconnect.
        QVERIFY(m_server->waitForLineStartingWith(u"NICK "_s));
    } else {
        QTRY_VERIFY(!irc()->isConnected());
        // A reconnect would have started by now: nothing is pending.
        QVERIFY(!A::reconnectTimer(*m_window)->isActive());
        QCOMPARE(m_server->clientCount(), 1);
    }
    if (!connected)
        QCOMPARE(m_server->lines(0).size(), before);
}

void TestMenuBar::quitEndsTheEventLoop_data()
{
    // The shortcut is tried from several kinds of tab because the focused widget differs between
    // them, and one that took Ctrl+Q for itself would keep it from the menu.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("byShortcut");
    QTest::newRow("menu entry") << u"Server"_s << false;
    QTest::newRow("shortcut on Server") << u"Server"_s << true;
    QTest::newRow("shortcut on a channel") << u"#chan"_s << true;
    QTest::newRow("shortcut on a private tab") << u"bob"_s << true;
    QTest::newRow("shortcut on List") << List << true;
}

void TestMenuBar::quitEndsTheEventLoop()
{
    QFETCH(QString, tab);
    QFETCH(bool, byShortcut);
    A::selectTab(*m_window, tab);
    QCOMPARE(A::currentTab(*m_window), tab);
    m_window->show();
    m_window->activateWindow();
    // Shortcuts work in the active window, and focusWidget() is null while no window of the
    // application is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    const int result = runAndQuit([&] {
        if (byShortcut)
            QTest::keyClick(focused, Qt::Key_Q, Qt::ControlModifier);
        else
            trigger(u"&Server"_s, u"&Quit"_s);
    });
    QCOMPARE(result, 0);
}

void TestMenuBar::awayEntryFollowsTheAwayState()
{
    // Taken by position and kept as a pointer, because the text of this entry changes during the
    // test.
    QAction* away = menu(u"&User"_s)->actions().at(0);
    // Queued before the trigger, since the line the answer sends is compared as soon as trigger()
    // returns.
    m_watcher->clickButton(u"connectButton"_s);
    away->trigger();
    QCOMPARE(written(), QStringList{u"AWAY :Away"_s});
    QCOMPARE(away->text(), u"Unmark Away"_s);
    QCOMPARE(entry(u"&User"_s, u"Marked Away..."_s), nullptr);

    away->trigger(); // no dialog on the way back
    // A bare AWAY tells an IRC server that the user is back. The list holds this one line because
    // written() gives what was sent since it was last asked.
    QCOMPARE(written(), QStringList{u"AWAY"_s});
    QCOMPARE(away->text(), u"Marked Away..."_s);
}

void TestMenuBar::dialogEntries_data()
{
    QTest::addColumn<QString>("menuTitle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("windowTitle");
    QTest::newRow("change nick") << u"&User"_s << u"Change Nick..."_s << u"Change Nickname"_s;
    QTest::newRow("join") << u"&Channel"_s << u"&Join channel..."_s << u"Join Channel"_s;
    QTest::newRow("about") << u"About"_s << u"About Velmora"_s << u"About Velmora"_s;
    QTest::newRow("help") << u"About"_s << u"Help"_s << u"Help"_s;
}

// Each opens its modal window; closing it without an answer sends nothing.
void TestMenuBar::dialogEntries()
{
    QFETCH(QString, menuTitle);
    QFETCH(QString, text);
    QFETCH(QString, windowTitle);
    QString seen;
    // The step runs while trigger() below has the modal window open. Had none opened, `seen` would
    // stay empty and the title comparison would fail.
    m_watcher->onNext([&seen](QWidget* modal) {
        seen = modal->windowTitle();
        qobject_cast<QDialog*>(modal)->reject();
    });
    trigger(menuTitle, text);
    QCOMPARE(seen, windowTitle);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(written(), QStringList());
}

void TestMenuBar::channelListBeforeRegistration()
{
    // The lines and tabs are noted beforehand, so the test can show that the request left no
    // trace: nothing sent, no tab opened and no line added.
    const QStringList serverLines = linesOf(u"Server"_s);
    const QStringList tabsBefore = A::tabNames(*m_window);
    trigger(u"&Channel"_s, u"Channel &List"_s);
    QCOMPARE(written(), QStringList());
    QCOMPARE(A::tabNames(*m_window), tabsBefore);
    QVERIFY(!A::tabs(*m_window).contains(List));
    QCOMPARE(A::currentTab(*m_window), u"Server"_s);
    QCOMPARE(linesOf(u"Server"_s), serverLines);
}

void TestMenuBar::channelListAfterRegistration()
{
    registerAs(u"me"_s);
    // Starting from a channel shows that the list tab is brought to the front, not merely created.
    A::selectTab(*m_window, u"#chan"_s);
    trigger(u"&Channel"_s, u"Channel &List"_s);
    QCOMPARE(written(), QStringList{u"LIST"_s});
    QVERIFY(A::tabs(*m_window).contains(List));
    QCOMPARE(A::currentTab(*m_window), List);
    // The window's own record of the tab and the tab widget must name the same page.
    QCOMPARE(A::tabWidget(*m_window)->currentWidget(), A::tabs(*m_window).value(List).page);
    QVERIFY(tree());
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QCOMPARE(m_window->findChild<QLabel*>(u"channelListInfoLabel"_s)->text(), u"Server: loading..."_s);
}

void TestMenuBar::channelListTwiceReusesTheTab()
{
    registerAs(u"me"_s);
    trigger(u"&Channel"_s, u"Channel &List"_s);
    QCOMPARE(written(), QStringList{u"LIST"_s});
    // A complete reply: 321 opens the list, each 322 is one channel with its user count and topic,
    // and 323 ends it.
    m_server->sendLine(u":irc.test 321 me Channel :Users  Name"_s);
    m_server->sendLine(u":irc.test 322 me #a 5 :first"_s);
    m_server->sendLine(u":irc.test 322 me #b 7 :second"_s);
    m_server->sendLine(u":irc.test 323 me :End of /LIST"_s);
    QTRY_COMPARE(tree()->topLevelItemCount(), 2);
    auto* info = m_window->findChild<QLabel*>(u"channelListInfoLabel"_s);
    // The label has to leave its loading text here, or the last comparison could pass on the text
    // of the first request.
    QTRY_VERIFY(info->text() != u"Server: loading..."_s);
    QWidget* page = A::tabs(*m_window).value(List).page;

    A::selectTab(*m_window, u"Server"_s);
    trigger(u"&Channel"_s, u"Channel &List"_s);
    QCOMPARE(written(), QStringList{u"LIST"_s});
    QCOMPARE(A::tabNames(*m_window).count(List), 1);
    // The same page pointer means the tab was reused, not closed and built again; `info` therefore
    // still points to the label in use below.
    QCOMPARE(A::tabs(*m_window).value(List).page, page);
    QCOMPARE(A::currentTab(*m_window), List);
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QCOMPARE(info->text(), u"Server: loading..."_s);
}

// QTEST_MAIN creates the QApplication that widgets need. The class with Q_OBJECT is defined in
// this .cpp, so moc's output is included after it.
QTEST_MAIN(TestMenuBar)
#include "tst_menubar.moc"
