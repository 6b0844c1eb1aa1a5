// The window frame: start-up, status bar, shortcuts, font, tray, theme,
// preferences and a clean exit while connected.

#include "WindowFixture.h"
#include "Startup.h"

#include <QAction>
#include <QFontInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

// The class declares no data of its own: m_window, m_server and m_sandbox come from WindowFixture.
// Qt Test calls init() and cleanup() around every test function and around every data row as well,
// so a test may destroy its window or change the stored settings without telling the next one.
// Some tests build a second MainWindow, because what they check is read while a window is
// constructed.
class TestMainWindow : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpStoresTheThemeOnce();
    void applicationIdentity();
    void initialFrame();
    void statusBarFollowsTheConnection();
    void statusBarShowsTheConfirmedNick();
    void connectionStateReturnsAfterANotification();
    void notificationGoesToStatusBarOnlyWhileInactive();
    void closeShortcutTakesEveryBinding();
    void quitHasAShortcut();
    void chatFontIsMonospace();
    void trayAndWindowIcon();
    void trayRestoresTheWindow();
    void applyTheme_data();
    void applyTheme();
    void storedBackgroundColour_data();
    void storedBackgroundColour();
    void exitWhileConnectedSendsQuit();
    void exitAfterTheServerWentAway();

private:

};

void TestMainWindow::init()
{
    startWindow();
}

void TestMainWindow::cleanup()
{
    // After the two exit tests m_window is already null here, so stopWindow() has to cope with a
    // window that is gone.
    stopWindow();
}

void TestMainWindow::startUpStoresTheThemeOnce()
{
    // The first call below must find no theme stored, and init() has already built a window by
    // now.
    m_sandbox.clear();
    {
        // The inner block ends the life of settings before the next window is built; its
        // destructor writes out what is still pending.
        QSettings settings;
        ensureThemeStored(settings);
        QCOMPARE(settings.value(u"theme"_s).toString(), u"light"_s);
        settings.setValue(u"theme"_s, u"dark"_s);
        // A second call must leave an existing choice alone: had it written its default again,
        // dark would be light here.
        ensureThemeStored(settings);
        QCOMPARE(settings.value(u"theme"_s).toString(), u"dark"_s);
    }
    // The window starts light whatever is stored.
    MainWindow window;
    QCOMPARE(A::currentTheme(window), u"light"_s);
}

void TestMainWindow::applicationIdentity()
{
    setUpApplication(*qApp);
    QCOMPARE(QCoreApplication::applicationName(), u"Velmora"_s);
    QCOMPARE(QCoreApplication::applicationVersion(), u"2.0"_s);
    QCOMPARE(QCoreApplication::organizationName(), u"Velmora"_s);
    // The style's name is lowered first so that its capitalisation doesn't matter.
    QCOMPARE(QApplication::style()->name().toLower(), u"fusion"_s);
}

void TestMainWindow::initialFrame()
{
    QCOMPARE(m_window->windowTitle(), u"Velmora"_s);
    QCOMPARE(m_window->size(), QSize(1280, 720));
    QCOMPARE(A::tabNames(*m_window), QStringList{u"Server"_s});
    // isHidden() tells the widget's own state. A check on isVisible() would also fail for a child
    // that is merely waiting for its window to be shown.
    QVERIFY(A::userList(*m_window)->isHidden());
    QVERIFY(A::emojiButton(*m_window)->isHidden());
    QCOMPARE(A::connectionState(*m_window)->text(), u"Disconnected"_s);
    QCOMPARE(m_window->statusBar()->styleSheet(), u"QStatusBar { background-color: #f8d7da; }"_s);
}

void TestMainWindow::statusBarFollowsTheConnection()
{
    // The two checks after this don't wait, so connectWindow() may return only once the window has
    // taken note of the connection. The disconnect arrives through the event loop, hence the QTRY_
    // form for it.
    connectWindow(*m_window, u"me"_s);
    QCOMPARE(A::connectionState(*m_window)->text(), u"Connected to 127.0.0.1 as me"_s);
    QCOMPARE(m_window->statusBar()->styleSheet(), u"QStatusBar { background-color: #d4edda; }"_s);
    m_server->closeClient();
    QTRY_COMPARE(A::connectionState(*m_window)->text(), u"Disconnected"_s);
}

void TestMainWindow::statusBarShowsTheConfirmedNick()
{
    connectWindow(*m_window, u"averylongnick"_s);
    // The server cut the nick; the welcome says which one it settled on.
    m_server->sendLine(u":irc.test 001 averylong :Welcome"_s);
    QTRY_COMPARE(A::connectionState(*m_window)->text(), u"Connected to 127.0.0.1 as averylong"_s);
    // And so does the fallback after "nick in use", once welcomed.
    m_window->connection()->connectToServer(u"127.0.0.1"_s, m_server->port(), u"taken"_s, u"Real"_s, false);
    // connectWindow() made the first client, so this waits for the second one. The server must
    // have seen NICK before it answers, or the 433 would refuse a nick not yet asked for.
    QVERIFY(m_server->waitForClient(2));
    QVERIFY(m_server->waitForLine(u"NICK taken"_s));
    // The target is * because the client has no registered nick yet. The refusal makes it fall
    // back to taken_, and the 001 that follows confirms that name.
    m_server->sendLine(u":irc.test 433 * taken :Nickname is already in use"_s);
    m_server->sendLine(u":irc.test 001 taken_ :Welcome"_s);
    QTRY_COMPARE(A::connectionState(*m_window)->text(), u"Connected to 127.0.0.1 as taken_"_s);
}

void TestMainWindow::connectionStateReturnsAfterANotification()
{
    // Taken before the notification, so the checks at the end look at the same label and not at a
    // replacement.
    QLabel* state = A::connectionState(*m_window);
    A::showNotification(*m_window, u"#a"_s, u"bob: hi"_s);
    // The two arguments are joined with a colon: "#a" and "bob: hi" give "#a: bob: hi". A
    // temporary message hides the status bar's ordinary widgets until it is cleared.
    QCOMPARE(m_window->statusBar()->currentMessage(), u"#a: bob: hi"_s);
    // What the message's time-out does.
    m_window->statusBar()->clearMessage();
    QVERIFY(!state->isHidden());
    QCOMPARE(state->text(), u"Disconnected"_s);
}

void TestMainWindow::notificationGoesToStatusBarOnlyWhileInactive()
{
    // The test holds only where there is no tray icon; trayAndWindowIcon() accepts either case.
    QVERIFY(!A::trayIcon(*m_window));
    m_window->show();
    m_window->activateWindow();
    // Without this wait the window could still count as inactive, and the message would go to the
    // status bar as in the test before.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    A::showNotification(*m_window, u"t"_s, u"m"_s);
    QCOMPARE(m_window->statusBar()->currentMessage(), QString());
}

void TestMainWindow::closeShortcutTakesEveryBinding()
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::Close);
    QVERIFY(!bindings.isEmpty());
    QShortcut* shortcut = nullptr;
    // The shortcut is found by the platform's first Close binding and then compared with the whole
    // list, so one that knows just the first binding is found but fails.
    for (QShortcut* s : m_window->findChildren<QShortcut*>()) {
        if (s->keys().contains(bindings.first()))
            shortcut = s;
    }
    QVERIFY(shortcut);
    QCOMPARE(shortcut->keys(), bindings);
    QCOMPARE(shortcut->context(), Qt::WindowShortcut);
}

void TestMainWindow::quitHasAShortcut()
{
    auto* quit = m_window->menuBar()->findChild<QAction*>(u"quitAction"_s);
    QVERIFY(quit);
    const QList<QKeySequence> platform = QKeySequence::keyBindings(QKeySequence::Quit);
    // Some platforms define no Quit binding. An empty list means Ctrl+Q is expected; otherwise the
    // platform's own list is.
    QCOMPARE(quit->shortcuts(), platform.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : platform);
}

void TestMainWindow::chatFontIsMonospace()
{
    QCOMPARE(m_window->chatFont.family(), u"Monaco"_s);
    QCOMPARE(m_window->chatFont.pointSize(), 12);
    // family() gives back the name that was asked for, installed or not. QFontInfo describes the
    // font really used, so a substitute has to be monospace too.
    QVERIFY(QFontInfo(m_window->chatFont).fixedPitch());
    QCOMPARE(A::view(*m_window, u"Server"_s)->font().family(), u"Monaco"_s);
}

void TestMainWindow::trayAndWindowIcon()
{
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(A::trayIcon(*m_window) != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
}

void TestMainWindow::trayRestoresTheWindow()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->showMinimized();
    QTRY_VERIFY(m_window->isMinimized());
    // Context is the request for the tray menu and must leave the window minimised; Trigger, the
    // plain click, restores it.
    A::trayActivated(*m_window, QSystemTrayIcon::Context);
    QVERIFY(m_window->isMinimized());
    A::trayActivated(*m_window, QSystemTrayIcon::Trigger);
    QTRY_VERIFY(!m_window->isMinimized());

    m_window->showMaximized();
    QTRY_VERIFY(m_window->isMaximized());
    // Coming back from the tray means the normal state, so a maximised window loses its maximised
    // state too.
    A::showFromTray(*m_window);
    QTRY_VERIFY(!m_window->isMaximized());
    QVERIFY(!m_window->isMinimized());
}

void TestMainWindow::applyTheme_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("listBorder");
    QTest::addColumn<bool>("lightTabs");
    QTest::newRow("light") << u"light"_s << u"#ccc"_s << true;
    QTest::newRow("dark") << u"dark"_s << u"#555"_s << false;
    // Glass shares its list border with light but not its tab colour, so neither column can be
    // derived from the other.
    QTest::newRow("glass") << u"glass"_s << u"#ccc"_s << false;
}

void TestMainWindow::applyTheme()
{
    QFETCH(QString, theme);
    QFETCH(QString, listBorder);
    QFETCH(bool, lightTabs);
    m_window->applyTheme(theme);
    // applyTheme() has to store the theme as well as show it; a fresh QSettings reads back what
    // was stored.
    QCOMPARE(QSettings().value(u"theme"_s).toString(), theme);
    QCOMPARE(A::currentTheme(*m_window), theme);
    QCOMPARE(A::tabBar(*m_window)->theme(), theme);
    QCOMPARE(A::userList(*m_window)->styleSheet(), u"QListWidget { border: 1px solid %1; }"_s.arg(listBorder));
    QCOMPARE(A::tabWidget(*m_window)->styleSheet().contains(u"#F0F0F0"_s), lightTabs);
    QVERIFY(A::view(*m_window, u"Server"_s)->styleSheet().contains(listBorder));
    // The status bar keeps its state colour over the theme's.
    QCOMPARE(m_window->statusBar()->styleSheet(), u"QStatusBar { background-color: #f8d7da; }"_s);
}

void TestMainWindow::storedBackgroundColour_data()
{
    QTest::addColumn<QString>("stored");
    // "used" is the colour the view shows, "afterwards" what the settings hold once the window is
    // built. An empty value there means the stored one was dropped.
    QTest::addColumn<QString>("used");
    QTest::addColumn<QString>("afterwards");
    QTest::newRow("a colour") << u"#336699"_s << u"#336699"_s << u"#336699"_s;
    QTest::newRow("black") << u"#000000"_s << u"#ffffff"_s << QString();
    QTest::newRow("black by name") << u"black"_s << u"#ffffff"_s << QString();
    // "#000" is shorthand for #000000. The three black rows show that the colour counts, not its
    // spelling.
    QTest::newRow("short black") << u"#000"_s << u"#ffffff"_s << QString();
    QTest::newRow("no colour") << u"nonsense"_s << u"#ffffff"_s << QString();
}

void TestMainWindow::storedBackgroundColour()
{
    QFETCH(QString, stored);
    QFETCH(QString, used);
    QFETCH(QString, afterwards);
    QSettings().setValue(u"chatBgColor"_s, stored);
    // The window from init() was built before the value was stored, so a second one is needed to
    // read it.
    MainWindow window;
    QCOMPARE(QSettings().value(u"chatBgColor"_s).toString(), afterwards);
    ChatView* server = A::view(window, u"Server"_s);
    QVERIFY(server->styleSheet().contains(u"background-color: %1;"_s.arg(used)));
    // The colour must reach the palette as well as the style sheet. name() returns it as #rrggbb
    // in lower case, the form the table uses.
    QCOMPARE(server->palette().color(QPalette::Base).name(), used);
}

void TestMainWindow::exitWhileConnectedSendsQuit()
{
    m_window->show();
    connectWindow(*m_window, u"me"_s);
    m_server->sendLine(u":irc.test 001 me :Welcome"_s);
    m_window->appendMessageToTab(u"#a"_s, u"hi"_s, u"bob"_s, false);
    // Lines in the server view show that the window has handled incoming text before it is
    // destroyed.
    QTRY_COMPARE(A::view(*m_window, u"Server"_s)->lineCount() > 0, true);

    // Destroying the window is the exit. The QUIT line has to leave the socket before the
    // connection goes down with its owner; the server outlives the window and can still read it.
    m_window.reset();
    QVERIFY(m_server->waitForLine(u"QUIT :Velmora leaving"_s));
    QVERIFY(m_server->waitForDisconnect());
}

void TestMainWindow::exitAfterTheServerWentAway()
{
    connectWindow(*m_window, u"me"_s);
    m_server->closeClient();
    // The window must have noticed the loss before it is destroyed, or it would still take the
    // connection for a live one and the test would cover the wrong case.
    QTRY_VERIFY(!m_window->connection()->isConnected());
    m_window.reset();
    QVERIFY(!m_server->lines().contains(u"QUIT :Velmora leaving"_s));
}

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included below because a
// class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
