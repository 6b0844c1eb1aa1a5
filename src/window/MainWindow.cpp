/*
 * Builds the main window and ties it to an IRC engine that it owns. The constructor makes the
 * widgets first, then opens the server tab, loads preferences and only then connects the engine,
 * so that handlers find a finished window. From then on data comes in as engine signals, while
 * keys, clicks and tab changes arrive as widget signals. The status bar keeps no connection state
 * of its own and is redrawn from the engine on request. The closing paths shown here leave the
 * server tab open, and the destructor takes the parts down in a fixed order.
 */
#include "MainWindow.h"

#include "ChatView.h"
#include "HighlightTabBar.h"
#include "IRCConnection.h"
#include "MemberItemDelegate.h"
#include "MyTabWidget.h"
#include "TabNames.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Linux has no Monaco: the stored name stays, an installed monospace face draws it.
void installFontSubstitutes()
{
#ifndef Q_OS_MACOS
    // Qt uses this list only when Monaco itself is not found, so saved font settings need no
    // per-platform conversion.
    QFont::insertSubstitutions(QStringLiteral("Monaco"),
                               {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
                                QStringLiteral("Liberation Mono")});
#endif
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , irc(new IRCConnection(this))
{
    // Comes before any widget is made, so the first font lookup for Monaco already knows the
    // substitutes.
    installFontSubstitutes();
    // Has to precede the steps below: createServerTab, for one, writes straight to inputLine,
    // userList and emojiButton without checking them for null.
    setupUI();
    currentTheme = QStringLiteral("light");
    applyTheme(currentTheme);
    setupMenuBar();
    createServerTab();
    whoisTargetTab = TabNames::server();
    loadPreferences();
    // Left until the server tab exists, since a handler may need somewhere to print as soon as the
    // first signal arrives.
    connectEngine();
    setupConnectionControl();
    resize(1280, 720);
    setWindowTitle(QStringLiteral("Velmora"));
    // Runs once the event loop does, after main has shown the window.
    const auto deferredShowConnectDialog = [this] { showConnectDialog(); };
    // With the window as context object, the call is dropped if the window is destroyed before the
    // timer fires.
    QTimer::singleShot(0, this, deferredShowConnectDialog);
    // The label made in setupUI is empty until this call gives it its first text and colour.
    updateStatusBar();
    initSystemTray();
}

// The engine goes first, deaf to the window: its destructor still writes
// QUIT and closes the socket, and the "disconnected" that follows must not
// reach members that are already gone. The tab widget is silenced too, as
// its pages are deleted after the window's members.
MainWindow::~MainWindow()
{
    QObject::disconnect(irc, nullptr, this, nullptr);
    delete irc;
    irc = nullptr;
    QObject::disconnect(tabWidget, nullptr, this, nullptr);
    // Cuts only the connections that end in the window. Those the bar made to itself in its
    // constructor stay in place.
    QObject::disconnect(tabBar, nullptr, this, nullptr);
}

// Most widgets here start without a parent and get one when they are added to a splitter, layout
// or stack. One that is created but never added would be owned by nobody.
void MainWindow::setupUI()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    splitter = new QSplitter(Qt::Horizontal);
    splitter->setHandleWidth(8);
    layout->addWidget(splitter);

    tabWidget = new MyTabWidget;
    tabBar = new HighlightTabBar;
    // QTabWidget wants a replacement bar before its first page is added, so this must stay ahead
    // of createServerTab.
    tabWidget->setPublicTabBar(tabBar);
    // Not a fixed setting: the bar turns expanding off while its tabs overflow and restores it
    // once they fit. It restores only what was on before, so this call is what makes the tabs fill
    // the bar.
    tabBar->setExpanding(true);
    tabBar->setTheme(currentTheme);
    // Every tab's close button looks the same in every theme: one sheet for
    // all of them, and a button only says whether it is the current tab's.
    tabBar->setStyleSheet(QStringLiteral(
        "QPushButton#tabCloseButton {  background: transparent;  border: none;"
        "  font-size: 16px;  font-weight: bold;  color: #999999;  padding: 0px;}"
        "QPushButton#tabCloseButton[current=\"true\"] {  color: #FFFFFF;}"
        "QPushButton#tabCloseButton:hover {  background: rgba(0,0,0,0.1);  border-radius: 4px;}"));
    // The bar asks for a button as long as a tab has none on its left side, so addCloseButton must
    // put it there. No tab exists yet, so setting the maker calls nothing at this point.
    const auto closeButtonForTab = [this](int index) { addCloseButton(index); };
    tabBar->setLeftButtonMaker(closeButtonForTab);
    connect(tabBar, &QTabBar::tabBarDoubleClicked, this, &MainWindow::closeTabOnDoubleClick);
    tabWidget->setTabsClosable(false);
    connect(tabWidget, &QTabWidget::tabCloseRequested, this, &MainWindow::closeTab);
    connect(tabWidget, &QTabWidget::currentChanged, this, &MainWindow::onTabChanged);
    tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabBar, &QWidget::customContextMenuRequested, this, &MainWindow::onTabContextMenu);
    splitter->addWidget(tabWidget);

    userList = new QListWidget;
    userList->setMinimumWidth(100);
    // A channel of 50,000: rows of one height are placed without measuring each.
    userList->setUniformItemSizes(true);
    // A view does not take ownership of its delegate. Passing the list as parent is what gets it
    // deleted.
    userList->setItemDelegate(new MemberItemDelegate(userList));
    userList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(userList, &QWidget::customContextMenuRequested, this, &MainWindow::showUserContextMenu);
    connect(userList, &QListWidget::itemDoubleClicked, this, &MainWindow::onUserDoubleClicked);
    splitter->addWidget(userList);
    adjustSplitterToRatio();

    // Two pages share this strip, and the order of the addWidget calls fixes their numbers: 0 is
    // the message row, 1 the channel search.
    inputStack = new QStackedWidget;
    inputStack->setMaximumHeight(40);

    auto* inputRow = new QWidget;
    auto* rowLayout = new QHBoxLayout(inputRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(2);
    inputLine = new QLineEdit;
    inputLine->setPlaceholderText(QStringLiteral("Type a message..."));
    inputLine->setMinimumHeight(30);
    inputLine->setMaximumHeight(36);
    inputLine->setStyleSheet(QStringLiteral("QLineEdit { padding: 4px 8px; }"));
    connect(inputLine, &QLineEdit::returnPressed, this, &MainWindow::onSendInput);
    rowLayout->addWidget(inputLine);

    emojiButton = new QPushButton(QString::fromUtf8("\xF0\x9F\x98\x8A"));
    emojiButton->setFixedSize(36, 30);
    emojiButton->setToolTip(QStringLiteral("Insert emoji"));
    emojiButton->hide();
    emojiButton->setCursor(Qt::PointingHandCursor);
    // Pressing it must leave the input line focused: a line edit that loses
    // the focus drops its selection, which the chosen emoji is to replace.
    emojiButton->setFocusPolicy(Qt::NoFocus);
    emojiButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; font-size: 18px; padding: 0px; margin: 0px; }"
        "QPushButton:hover { background: rgba(128,128,128,0.2); border-radius: 4px; }"));
    connect(emojiButton, &QPushButton::clicked, this, &MainWindow::toggleEmojiPicker);
    rowLayout->addWidget(emojiButton);
    inputStack->addWidget(inputRow);

    channelSearch = new QLineEdit;
    channelSearch->setPlaceholderText(QStringLiteral("Search channels..."));
    channelSearch->setMaximumHeight(28);
    connect(channelSearch, &QLineEdit::textChanged, this, &MainWindow::filterChannelList);
    inputStack->addWidget(channelSearch);

    inputStack->setCurrentIndex(0);
    layout->addWidget(inputStack);

    completer = new QCompleter(this);
    // Typing "ze" also offers an entry stored as "Zed".
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    inputLine->setCompleter(completer);

    // The standard-key constructor takes every binding (Ctrl+W and Ctrl+F4 on Linux).
    auto* closeShortcut = new QShortcut(QKeySequence::Close, this);
    // Works wherever the focus is inside this window, the input line included, but not while
    // another top-level window is active.
    closeShortcut->setContext(Qt::WindowShortcut);
    connect(closeShortcut, &QShortcut::activated, this, &MainWindow::closeCurrentTabShortcut);

    setCentralWidget(central);

    m_connectionState = new QLabel;
    m_connectionState->setObjectName(QStringLiteral("connectionState"));
    // By default a label guesses the format, and a host or nick that looks like markup would be
    // rendered as such. Plain text shows the characters as they are.
    m_connectionState->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_connectionState, 1);
}

// Needs the widgets from setupUI. The visible state set here replaces the defaults given there,
// such as the "Type a message..." hint.
void MainWindow::createServerTab()
{
    const QString name = TabNames::server();
    openTab(name).chatView->setNickColumn(false);
    currentTab = name;

    inputLine->setPlaceholderText(QStringLiteral("Type a command..."));
    userList->hide();
    emojiButton->hide();
    // Kept in step with the hide() above. Changing one without the other leaves the flag
    // disagreeing with the screen.
    userListVisible = false;

    adjustSplitterToRatio();
    updateNickCompletionModel();
}

// Call it once: these connections are not unique, so a second call would run each handler twice
// per signal. The engine is a child of the window and shares its thread, so handlers run inside
// the emit and a slow one holds up the engine.
void MainWindow::connectEngine()
{
    connect(irc, &IRCConnection::connected, this, &MainWindow::onConnected);
    connect(irc, &IRCConnection::registered, this, &MainWindow::onRegistered);
    connect(irc, &IRCConnection::disconnected, this, &MainWindow::onDisconnected);
    connect(irc, &IRCConnection::errorOccurred, this, &MainWindow::onError);
    connect(irc, &IRCConnection::rawMessageReceived, this, &MainWindow::onRawMessage);
    connect(irc, &IRCConnection::serverMessage, this, &MainWindow::onServerMessage);
    connect(irc, &IRCConnection::privmsgReceived, this, &MainWindow::onPrivmsg);
    connect(irc, &IRCConnection::joinReceived, this, &MainWindow::onJoin);
    connect(irc, &IRCConnection::partReceived, this, &MainWindow::onPart);
    connect(irc, &IRCConnection::nickChanged, this, &MainWindow::onNick);
    connect(irc, &IRCConnection::namesList, this, &MainWindow::onNames);
    connect(irc, &IRCConnection::namesListFinished, this, &MainWindow::onNamesFinished);
    connect(irc, &IRCConnection::topicReceived, this, &MainWindow::onTopic);
    connect(irc, &IRCConnection::quitReceived, this, &MainWindow::onQuit);
    connect(irc, &IRCConnection::kickReceived, this, &MainWindow::onKick);
    connect(irc, &IRCConnection::listStartReceived, this, &MainWindow::onListStart);
    connect(irc, &IRCConnection::listChannelReceived, this, &MainWindow::onListChannel);
    connect(irc, &IRCConnection::listEndReceived, this, &MainWindow::onListEnd);
    connect(irc, &IRCConnection::listInfoReceived, this, &MainWindow::onListInfo);
    connect(irc, &IRCConnection::whoisUserReceived, this, &MainWindow::onWhoisUser);
    connect(irc, &IRCConnection::whoisServerReceived, this, &MainWindow::onWhoisServer);
    connect(irc, &IRCConnection::whoisOperatorReceived, this, &MainWindow::onWhoisOperator);
    connect(irc, &IRCConnection::whoisIdleReceived, this, &MainWindow::onWhoisIdle);
    connect(irc, &IRCConnection::whoisChannelsReceived, this, &MainWindow::onWhoisChannels);
    connect(irc, &IRCConnection::whoisEndReceived, this, &MainWindow::onWhoisEnd);
    connect(irc, &IRCConnection::whoisAwayReceived, this, &MainWindow::onWhoisAway);
    connect(irc, &IRCConnection::watchStatus, this, &MainWindow::onWatchStatus);
    connect(irc, &IRCConnection::noticeReceived, this, &MainWindow::onNotice);
    connect(irc, &IRCConnection::topicChanged, this, &MainWindow::onTopicChanged);
    connect(irc, &IRCConnection::channelModeChanged, this, &MainWindow::onChannelMode);
    connect(irc, &IRCConnection::memberPrefixesReceived, this, &MainWindow::onMemberPrefixes);
    connect(irc, &IRCConnection::linesHandled, this, &MainWindow::onLinesHandled);
    connect(irc, &IRCConnection::ownNickChanged, this, &MainWindow::refreshAfterOwnNickChange);
    connect(irc, &IRCConnection::nickChangeRefused, this, &MainWindow::onNickChangeRefused);
}

void MainWindow::updateStatusBar()
{
    if (!irc->isConnected()) {
        statusBar()->setStyleSheet(QStringLiteral("QStatusBar { background-color: #f8d7da; }"));
        m_connectionState->setText(QStringLiteral("Disconnected"));
        return;
    }
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar { background-color: #d4edda; }"));
    // Both values go into one arg() call, which replaces the markers in a single pass. With host
    // "a%2" and nick "zed" the text is "Connected to a%2 as zed"; chained calls would put the nick
    // into the host too.
    m_connectionState->setText(QStringLiteral("Connected to %1 as %2").arg(irc->getHost(), irc->currentNick()));
}

// The status text asks the engine for the nick, so the engine must have stored the new one before
// it emits ownNickChanged. pendingNick is emptied without comparing it with the nick now in use.
void MainWindow::refreshAfterOwnNickChange()
{
    updateStatusBar();
    updateOwnUserAppearance();
    pendingNick.clear();
}

void MainWindow::closeTabOnDoubleClick(int index)
{
    // A double click on the empty part of the bar arrives as index -1, which must be ruled out
    // before the name is looked up.
    if (index >= 0 && tabNameAt(index) != TabNames::server())
        closeTab(index);
}

void MainWindow::closeCurrentTabShortcut()
{
    // The name in currentTab decides whether closing is allowed, but the index picks the tab, so
    // the two must refer to the same tab. The index is -1 when there are no pages.
    const int index = tabWidget->currentIndex();
    if (currentTab != TabNames::server() && index >= 0)
        closeTab(index);
}
