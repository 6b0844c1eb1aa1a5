#pragma once

#include "ChannelModes.h"
#include "DirectoryRows.h"
#include "MemberList.h"
#include "NickCompletion.h"
#include "PendingTabs.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QSystemTrayIcon>

struct ChatBackground;
class ChatView;
class ConnectDialog;
struct EventLine;
struct ServerConfig;
class HighlightTabBar;
class IRCConnection;
struct InputAction;
class MyTabWidget;
class QAction;
class QCompleter;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QStringListModel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The record of one tab. The pointers do not own: every widget belongs
    // to its Qt parent, the page to the tab widget.
    struct TabInfo
    {
        QWidget* page = nullptr;
        ChatView* chatView = nullptr; // null for "List"
        QString peerNick;             // a private tab's other party
        QWidget* topicBar = nullptr;
        QLabel* topicLabel = nullptr;
        QPushButton* editTopicBtn = nullptr;
        bool highlighted = false;
    };

    struct WhoInfo
    {
        QString user;
        QString host;
        QString realname;
        QString server;
        QString serverInfo;
        QString channels;
        QString awayMessage;
        bool isOperator = false;
        int idleSeconds = -1;
        QString signon;
    };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The single way a line reaches a chat view. A line for no tab (an empty
    // name) is dropped. ownEvent: the line tells of the user's own doing
    // under another nick, and calls for no attention.
    void appendMessageToTab(const QString& tab, const QString& text, const QString& sender, bool isEvent,
                            bool ownEvent = false);

    void applyTheme(const QString& theme);
    void applyChatFont();
    void applyChatBackground();

    IRCConnection* connection() const { return irc; }
    const QString& theme() const { return currentTheme; }

    // Preferences, edited in place by the preferences window.
    QString chatBgImage;
    QColor chatBgColor;
    QString timestampFormat = QStringLiteral("[HH:mm:ss]");
    QFont chatFont = QFont(QStringLiteral("Monaco"), 12);
    int emojiSize = 20;
    bool autoReconnect = true;
    int reconnectDelay = 10;
    int reconnectAttempts = 0;
    int pingInterval = 60;
    int pingTimeout = 45;
    bool acceptInvalidSsl = false;
    QString logPath;
    bool logEnabled = false;

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onConnectTriggered();
    void onDisconnectTriggered();
    void onJoinChannel();
    void onSendInput();
    void onConnected();
    void onRegistered();
    void onDisconnected();
    void onError(const QString& error);
    void onRawMessage(const QString& message);
    void onServerMessage(const QString& message);
    void onPrivmsg(const QString& from, const QString& target, const QString& text);
    void onJoin(const QString& nick, const QString& channel);
    void onPart(const QString& nick, const QString& channel, const QString& reason);
    void onNick(const QString& oldNick, const QString& newNick);
    void onNames(const QString& channel, const QStringList& names);
    void onNamesFinished(const QString& channel);
    void onTopic(const QString& channel, const QString& topic);
    void onQuit(const QString& nick, const QString& reason);
    void onKick(const QString& channel, const QString& kickedNick, const QString& kickerNick,
                const QString& reason);
    void onListStart();
    void onListChannel(const QString& channel, const QString& userCount, const QString& topic);
    void onListEnd();
    void onListInfo(const QString& serverName, int totalChannels, qint64 totalUsers);
    void onTabChanged(int index);
    void closeTab(int index);
    void onChannelListDoubleClicked(QTreeWidgetItem* item, int column);
    void filterChannelList(const QString& text);
    void onUserDoubleClicked(QListWidgetItem* item);
    void showUserContextMenu(const QPoint& pos);
    void showChannelListContextMenu(const QPoint& pos);
    void toggleEmojiPicker();
    void onTabContextMenu(const QPoint& pos);
    void onWhoisUser(const QString& nick, const QString& user, const QString& host, const QString& real);
    void onWhoisServer(const QString& nick, const QString& server, const QString& serverInfo);
    void onWhoisOperator(const QString& nick);
    void onWhoisIdle(const QString& nick, int idle, const QString& signon);
    void onWhoisChannels(const QString& nick, const QString& channels);
    void onWhoisEnd(const QString& targetTab, const QString& nick);
    void onWhoisAway(const QString& nick, const QString& msg);
    void onReconnectTriggered();
    void openPreferencesWindow();
    void onWatchStatus(const QString& nick, bool online);
    void onNotice(const QString& from, const QString& target, const QString& text);
    void onTopicChanged(const QString& nick, const QString& channel, const QString& topic);
    void onChannelMode(const QString& nick, const QString& channel, const QString& modes,
                       const QList<ModeChange>& changes);
    void onMemberPrefixes(const QString& letters, const QString& symbols);
    void onLinesHandled();
    void editTopic(const QString& channel);
    void onSetAway();
    void onChangeNick();
    void openChannelList();
    void showAboutDialog();
    void showHelpDialog();

private:
    friend struct MainWindowTestAccess; // tests reach the window's state through it

    // Construction and frame.
    void setupUI();
    void createServerTab();
    void connectEngine();
    void updateStatusBar();
    void refreshAfterOwnNickChange();
    void closeTabOnDoubleClick(int index);
    void closeCurrentTabShortcut();
    void setupMenuBar();

    // Tabs.
    QWidget* createChannelTab(const QString& name, bool isChannel);
    TabInfo makeTabRecord(QWidget* page, const QString& name, bool isChannel);
    int addTabPage(QWidget* page, const QString& name);
    // Creates the tab with everything it needs, or returns the open one; never selects it.
    TabInfo openTab(const QString& name);
    void openTabForLine(const QString& name);
    void recordTab(const QString& name);
    TabInfo buildTab(const QString& name);
    bool tabTurnHasRoom();
    void makePendingTabs();
    QString makeOnePendingTab();
    void forgetTab(const QString& name);
    void watchPeer(const QString& nick);
    void unwatchPeer(const QString& nick);
    QString tabNameAt(int index) const;
    void addCloseButton(int index);
    void markCurrentCloseButton(int index);
    QString findPrivateChatTab(const QString& nick) const;
    void indexPeer(const QString& tab, const QString& peer);
    void unindexPeer(const QString& tab, const QString& peer);

    // Message view.
    void highlightTab(const QString& tab);
    void showNotification(const QString& title, const QString& message);
    void openChatLink(const QUrl& url);

    // Tray.
    void initSystemTray();
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void showFromTray();

    // Channel events and member lists.
    void appendEventLine(const EventLine& line);
    void renamePrivateTab(const QString& oldNick, const QString& newNick, bool ownChange);
    // The widget and the completion list follow one member's move in the current channel.
    void showMemberChange(const QString& channel, const MemberLists::Change& change);
    bool removeMember(const QString& channel, const QString& nick);
    // The user is no longer in the channel: its list goes, and with it every route into its tab.
    void dropMembers(const QString& channel);

    // Member list.
    QString stripModePrefix(const QString& entry) const;
    bool isOwnMember(const QString& nick) const;
    void openPrivateChat(const QString& nick);
    // Fills the widget in one go, its painting held back meanwhile.
    void showMembers(const QStringList& entries);
    // The current channel's list shown anew, with its completion and the own entry's look.
    void showCurrentMembers();
    // Whether the completion list names the own nick among the tab's own rows.
    bool ownNickListed() const;
    void followOwnNickInCompletion();
    QStringListModel* completionModel();
    void updateUserListVisibility(bool visible);
    void adjustSplitterToRatio();
    void updateOwnUserAppearance();
    void updateNickCompletionModel();
    bool isUserOperator(const QString& channel) const;

    // Connection control.
    void setupConnectionControl();
    void showConnectDialog();
    // Runs while the dialog emits accepted, before it deletes itself.
    void connectFromDialog(const ConnectDialog* dialog);
    void followStoredServer(const QString& id, const ServerConfig& config);
    void forgetRemovedServer(const QString& id);
    void saveCurrentServerConfig();
    void setChannelAutojoin(const QString& channel, bool enabled);
    void reconnectToServer();

    // Input line, away and back. Each step that writes a line says whether it was written.
    bool carryOut(const InputAction& action);
    bool sendLine(const QString& line);
    void reportNotSent(const QString& error);
    bool markAway(const InputAction& away);
    bool markBack(bool announced);
    void scheduleAnnouncements(void (MainWindow::*announce)(const QString&));
    void announceAway(const QString& tab);
    void announceBack(const QString& tab);
    void refreshOwnState();
    bool changeOwnNick(const InputAction& nick);
    void onNickChangeRefused(const QString& nick);
    bool requestChannelList(const InputAction& list);

    // Channel directory.
    void createListTab();
    // Opens the "List" tab emptied for a new listing and selects it.
    void showListTabForListing();
    // Empties the directory for a new listing.
    void resetChannelList();
    // Shows what a listing brought, sorted, also when the connection cut it short.
    void endChannelListFill();

    // Emoji button.
    void insertEmoji(const QString& emoji);

    // Topic bar.
    void updateTopicLabel(const QString& channel);
    void updateTopicEditButton(const QString& channel);
    void reportTopicNotChanged(const QString& channel, const QString& topic);

    // Preferences.
    void loadPreferences();
    ChatBackground chatBackground() const;
    void applyChatBackground(ChatView* view, const ChatBackground& look);

    MemberLists channelUsers;
    QStringList autojoinChannels;
    MyTabWidget* tabWidget = nullptr;
    QLineEdit* inputLine = nullptr;
    QLineEdit* channelSearch = nullptr;
    QStackedWidget* inputStack = nullptr;
    QListWidget* userList = nullptr;
    IRCConnection* irc = nullptr; // child of the window
    QTreeWidget* channelListTree = nullptr;
    QLabel* channelListInfoLabel = nullptr;
    QSplitter* splitter = nullptr;
    HighlightTabBar* tabBar = nullptr;
    QCompleter* completer = nullptr;
    QPushButton* emojiButton = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;
    QMap<QString, WhoInfo> whoisData;
    QString whoisTargetTab;
    QAction* awayAction = nullptr;
    bool isAway = false;
    QString awayMessage;
    QString pendingNick;
    QMap<QString, TabInfo> tabs;
    QMap<QString, QStringList> pendingNames;
    QString currentTab;
    QString currentTheme;
    QMap<QString, QString> topics;
    bool receivingList = false;
    QSet<QString> watchedNicks;
    QString currentServerId;
    bool userListVisible = false;
    QMap<QString, QString> inputDrafts;

    // Shown in the status bar's normal area, so a temporary message hides it
    // only while that message lasts.
    QLabel* m_connectionState = nullptr;
    // The pending reconnect: single-shot, so Disconnect and a new Connect can cancel it.
    QTimer* m_reconnectTimer = nullptr;
    QPointer<QWidget> m_currentCloseButton;
    NickCompletion m_completion;
    // Member moves the completion list followed row by row in this read.
    // Past a few it waits and is set whole once the read is handled: each
    // row moves the rest of a list of 50,000.
    int m_completionMoves = 0;
    bool m_completionStale = false;
    DirectoryRows m_listRows;
    PendingTabs m_pendingTabs;
    // Private tabs by their peer's case-folded nick, each list in name order:
    // QUIT, NICK and notices find their tab without walking every tab.
    QHash<QString, QStringList> m_tabsByPeer;
};
