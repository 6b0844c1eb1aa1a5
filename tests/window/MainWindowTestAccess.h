/*
 * Gives tests direct reach into a MainWindow through static functions that take the window as
 * their argument, so the struct itself holds no state. Some hand out the window's own fields or
 * widgets, some call its private methods as a user action or a server line would, and the helpers
 * further down turn tabs, lines and members into plain string lists that a test can compare. At
 * the end stands a stand-alone function that replaces the connection's sleep inhibitor with one
 * whose backend answers at once; WindowFixture calls it on each window it creates.
 */
#pragma once

#include "ChatView.h"
#include "ConnectDialog.h"
#include "HighlightTabBar.h"
#include "IRCConnection.h"
#include "MainWindow.h"
#include "MyTabWidget.h"
#include "SleepInhibitor.h"
#include "TabNames.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// The window's private state, for tests. MainWindow names this struct its friend.
struct MainWindowTestAccess
{
    using Tabs = QMap<QString, MainWindow::TabInfo>;

    // Hands out the window's own map, not a copy, so whatever a test changes through it the window
    // sees at once. The other accessors here that return a non-const reference work the same way.
    static Tabs& tabs(MainWindow& w) { return w.tabs; }
    static QString currentTab(const MainWindow& w) { return w.currentTab; }
    // Const covers the window only: the widgets come back as plain pointers, so a test can still
    // type into them, click them or move them.
    static MyTabWidget* tabWidget(const MainWindow& w) { return w.tabWidget; }
    static HighlightTabBar* tabBar(const MainWindow& w) { return w.tabBar; }
    static QLineEdit* inputLine(const MainWindow& w) { return w.inputLine; }
    static QListWidget* userList(const MainWindow& w) { return w.userList; }
    static QPushButton* emojiButton(const MainWindow& w) { return w.emojiButton; }
    static QStackedWidget* inputStack(const MainWindow& w) { return w.inputStack; }
    static QSystemTrayIcon* trayIcon(const MainWindow& w) { return w.trayIcon; }
    static QLabel* connectionState(const MainWindow& w) { return w.m_connectionState; }
    static QSet<QString>& watchedNicks(MainWindow& w) { return w.watchedNicks; }
    static QStringList& autojoinChannels(MainWindow& w) { return w.autojoinChannels; }
    static QString currentTheme(const MainWindow& w) { return w.currentTheme; }

    // Writes the two fields and nothing else: no command goes through the input line, and the away
    // action is not updated from here.
    static void setAway(MainWindow& w, bool away, const QString& reason)
    {
        w.isAway = away;
        w.awayMessage = reason;
    }
    static void setPendingNick(MainWindow& w, const QString& nick) { w.pendingNick = nick; }
    static bool isAway(const MainWindow& w) { return w.isAway; }
    static QString awayMessage(const MainWindow& w) { return w.awayMessage; }
    static QString pendingNick(const MainWindow& w) { return w.pendingNick; }
    static QAction* awayAction(const MainWindow& w) { return w.awayAction; }

    // Connection control.
    static QString& currentServerId(MainWindow& w) { return w.currentServerId; }
    static bool& receivingList(MainWindow& w) { return w.receivingList; }
    static MemberLists& channelUsers(MainWindow& w) { return w.channelUsers; }
    static QMap<QString, QStringList>& pendingNames(MainWindow& w) { return w.pendingNames; }
    static QTimer* reconnectTimer(const MainWindow& w) { return w.m_reconnectTimer; }
    static void showConnectDialog(MainWindow& w) { w.showConnectDialog(); }
    static void saveCurrentServerConfig(MainWindow& w) { w.saveCurrentServerConfig(); }
    static void setChannelAutojoin(MainWindow& w, const QString& channel, bool enabled)
    {
        w.setChannelAutojoin(channel, enabled);
    }
    // Passes the line straight to the window's handler, so the test needs no server to send it.
    static void rawMessage(MainWindow& w, const QString& line) { w.onRawMessage(line); }
    static void serverMessage(MainWindow& w, const QString& message) { w.onServerMessage(message); }
    static void error(MainWindow& w, const QString& error) { w.onError(error); }
    static void disconnectTriggered(MainWindow& w) { w.onDisconnectTriggered(); }
    static void reconnectTriggered(MainWindow& w) { w.onReconnectTriggered(); }

    // The start-up connection dialog opens once the event loop runs and takes
    // the focus: tests that drive the window itself close it first.
    static bool closeStartupDialog(MainWindow& w)
    {
        // A QPointer turns null by itself when the dialog is destroyed, which is what the second
        // wait looks for.
        QPointer<ConnectDialog> dialog;
        // The wait keeps the event loop running, without which the dialog would not open, and
        // gives up after Qt's default timeout.
        const bool opened = QTest::qWaitFor([&] {
            dialog = w.findChild<ConnectDialog*>();
            return !dialog.isNull();
        });
        if (!opened)
            return false;
        dialog->close();
        // Closing may merely hide a dialog, so the result is true only once the object is gone.
        // WindowFixture::startWindow() relies on this to begin a test with no start-up dialog
        // left.
        return QTest::qWaitFor([&] { return dialog.isNull(); });
    }

    static void closeTab(MainWindow& w, int index) { w.closeTab(index); }
    static void openTabContextMenu(MainWindow& w, const QPoint& pos) { w.onTabContextMenu(pos); }
    static void showNotification(MainWindow& w, const QString& title, const QString& message)
    {
        w.showNotification(title, message);
    }
    static void trayActivated(MainWindow& w, QSystemTrayIcon::ActivationReason reason)
    {
        w.onTrayActivated(reason);
    }
    static void showFromTray(MainWindow& w) { w.showFromTray(); }
    static QString findPrivateChatTab(const MainWindow& w, const QString& nick)
    {
        return w.findPrivateChatTab(nick);
    }

    // Helpers over the state above.
    static ChatView* view(MainWindow& w, const QString& tab) { return w.tabs.value(tab).chatView; }
    // The position comes from the tab widget by way of the tab's page. The map is sorted by name,
    // so its order says nothing about the order on screen.
    static int indexOf(MainWindow& w, const QString& tab)
    {
        return w.tabWidget->indexOf(w.tabs.value(tab).page);
    }
    // The text column of every line a tab shows, oldest first.
    static QStringList lineTexts(MainWindow& w, const QString& tab)
    {
        QStringList texts;
        ChatView* chat = view(w, tab);
        // A tab without a view gives an empty list, the same as a tab with no lines; a test that
        // must tell them apart has to check the tab itself.
        if (!chat)
            return texts;
        // Flushing comes before counting, or lines still waiting to be added would be missing from
        // the result.
        chat->flushPendingLines();
        for (int i = 0; i < chat->lineCount(); ++i)
            texts << chat->line(i).body;
        return texts;
    }
    // The member list's rows as it shows them, top to bottom.
    static QStringList memberTexts(const MainWindow& w)
    {
        QStringList texts;
        for (int i = 0; i < w.userList->count(); ++i)
            texts << w.userList->item(i)->text();
        return texts;
    }
    // Names in the order of the tab bar, first tab first, unlike the keys of tabs(), which come
    // sorted.
    static QStringList tabNames(MainWindow& w)
    {
        QStringList names;
        for (int i = 0; i < w.tabWidget->count(); ++i)
            names << w.tabNameAt(i);
        return names;
    }

    // Input line, away and back, and their dialogs.
    static QCompleter* completer(const MainWindow& w) { return w.completer; }
    // Opens the tab when missing and makes it current, without a line in it.
    static void selectTab(MainWindow& w, const QString& name)
    {
        // The list tab has its own way of being created; any other name goes through openTab().
        // Either call has to leave an entry under this name, since the page made current below is
        // read from the map.
        if (name == TabNames::list())
            w.createListTab();
        else
            w.openTab(name);
        w.tabWidget->setCurrentWidget(w.tabs.value(name).page);
    }

    // WHOIS.
    static QString& whoisTargetTab(MainWindow& w) { return w.whoisTargetTab; }
    // Read only, unlike the target tab above: tests look at the collected data but cannot change
    // it through this.
    static const QMap<QString, MainWindow::WhoInfo>& whoisData(const MainWindow& w) { return w.whoisData; }

    // Channel events and the member list.
    static QMap<QString, QString>& inputDrafts(MainWindow& w) { return w.inputDrafts; }
    static QMap<QString, QString>& topics(MainWindow& w) { return w.topics; }
    static QSplitter* splitter(const MainWindow& w) { return w.splitter; }
    static bool isUserOperator(const MainWindow& w, const QString& channel) { return w.isUserOperator(channel); }
    static void updateOwnUserAppearance(MainWindow& w) { w.updateOwnUserAppearance(); }
    static void adjustSplitterToRatio(MainWindow& w) { w.adjustSplitterToRatio(); }
    static void showUserContextMenu(MainWindow& w, const QPoint& pos) { w.showUserContextMenu(pos); }
    // Each line of a tab as "<nick> text" for a message, "* nick text" for an
    // event line (grey), and the text alone for a status line and on "Server".
    static QStringList shownLines(MainWindow& w, const QString& tab)
    {
        QStringList shown;
        ChatView* chat = view(w, tab);
        if (!chat)
            return shown;
        chat->flushPendingLines();
        for (int i = 0; i < chat->lineCount(); ++i) {
            const ChatLine line = chat->line(i);
            // Both columns are trimmed, so padding does not reach the tests, and a nick column of
            // blanks counts as empty.
            const QString text = line.body.trimmed();
            const QString nick = line.nick.trimmed();
            // Tested before the grey flag, so a grey line without a nick is its text alone. With
            // nick "bob" and text "waves", a grey line gives "* bob waves" and any other "<bob>
            // waves".
            if (nick.isEmpty())
                shown << text;
            else if (line.grey)
                shown << QStringLiteral("* %1 %2").arg(nick, text);
            else
                shown << QStringLiteral("<%1> %2").arg(nick, text);
        }
        return shown;
    }

    // Topic editor.
    static void editTopic(MainWindow& w, const QString& channel) { w.editTopic(channel); }

    // About and Help windows.
    static void showAboutDialog(MainWindow& w) { w.showAboutDialog(); }
    static void showHelpDialog(MainWindow& w) { w.showHelpDialog(); }
};

// Keeps the tests off the system bus: nothing is asked of logind.
class NoSleepBackend : public SleepInhibitorBackend
{
public:
    // Calls back before acquire() returns, so a request is complete at once and no test has to
    // wait for it.
    void acquire(std::function<void(qint64)> done) override { done(1); }
    void release(qint64) override {}
};

// Call it right after creating the window and before the event loop runs, as
// WindowFixture::startWindow() does; an inhibitor already in use by then would not be this one.
inline void quietSleepInhibitor(MainWindow& w)
{
    w.connection()->setSleepInhibitor(new SleepInhibitor(std::make_unique<NoSleepBackend>()));
}

