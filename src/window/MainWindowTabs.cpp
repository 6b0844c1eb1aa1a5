// Conversation tabs: the page of a chat tab, closing, switching, the tab
// context menu and the close buttons.
#include "MainWindow.h"

#include "ChatBackground.h"
#include "ChatFormat.h"
#include "ChatView.h"
#include "HighlightTabBar.h"
#include "IRCConnection.h"
#include "MyTabWidget.h"
#include "TabNames.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A square open at its top right, and a pencil lying across that corner.
const char PencilSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='#007AFF'"
    " stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
    "<path d='M12 4H6a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-6'/>"
    "<path d='M18.44 3.44a1.5 1.5 0 0 1 2.12 2.12L12 14.1 8.4 15.6 9.9 12Z'/>"
    "<path d='M18.4 8.4 15.6 5.6'/>"
    "</svg>";

QPixmap pencilPixmap()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QByteArray::fromRawData(PencilSvg, int(sizeof(PencilSvg) - 1)));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QWidget* makeTopicBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("topicBar"));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("topicLabel"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label->setTextFormat(Qt::RichText);
    // Its links go through the window's filter, like the chat view's.
    label->setOpenExternalLinks(false);
    layout->addWidget(label, 1);

    auto* edit = new QPushButton;
    edit->setObjectName(QStringLiteral("editTopicBtn"));
    edit->setFixedSize(24, 24);
    edit->setToolTip(QStringLiteral("Edit topic"));
    edit->hide();
    edit->setIconSize(QSize(24, 24));
    edit->setStyleSheet(QStringLiteral("QPushButton { border: none; }"
                                       "QPushButton:hover { background: rgba(128,128,128,0.2); border-radius: 4px; }"));
    edit->setIcon(QIcon(pencilPixmap()));
    layout->addWidget(edit, 0);
    return bar;
}

} // namespace

QWidget* MainWindow::createChannelTab(const QString& /*name*/, bool isChannel)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (isChannel) {
        QWidget* bar = makeTopicBar();
        layout->addWidget(bar);
        // Shown once it has a parent: a parentless show() would open it as a window of its own.
        bar->show();
    }

    // Its colours come with the chat background, once the tab is recorded.
    auto* view = new ChatView;
    // No context menu in the chat view.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    const auto suppressChatContextMenu = [](const QPoint&) {};
    connect(view, &QWidget::customContextMenuRequested, this, suppressChatContextMenu);
    connect(view, &ChatView::anchorClicked, this, &MainWindow::openChatLink);
    layout->addWidget(view, 1);
    return page;
}

MainWindow::TabInfo MainWindow::makeTabRecord(QWidget* page, const QString& name, bool isChannel)
{
    TabInfo info;
    info.page = page;
    info.chatView = page->findChild<ChatView*>();
    if (isChannel) {
        info.topicBar = page->findChild<QWidget*>(QStringLiteral("topicBar"));
        info.topicLabel = page->findChild<QLabel*>(QStringLiteral("topicLabel"));
        info.editTopicBtn = page->findChild<QPushButton*>(QStringLiteral("editTopicBtn"));
        if (info.topicLabel)
            connect(info.topicLabel, &QLabel::linkActivated, this,
                    [this](const QString& link) { openChatLink(QUrl(link)); });
        if (info.editTopicBtn) {
            const auto editTopicForChannel = [this, name] { editTopic(name); };
            connect(info.editTopicBtn, &QPushButton::clicked, this, editTopicForChannel);
        }
    } else if (TabNames::isPrivate(name)) {
        info.peerNick = TabNames::peerOf(name);
    }
    return info;
}

// The label shows the name, or a private tab's nick, as it stands ("&" is no
// mnemonic); the name is always found through the page, never read back from
// the label.
int MainWindow::addTabPage(QWidget* page, const QString& name)
{
    const QString shown = TabNames::peerOf(name);
    const int index = tabWidget->addTab(page, tabLabel(shown));
    tabWidget->setTabToolTip(index, plainToolTip(shown));
    return index;
}

// Everything a new tab needs, in one place. A new tab costs the same however
// many are open: nothing here walks the other tabs.
MainWindow::TabInfo MainWindow::openTab(const QString& name)
{
    // Tabs waiting for their turn go first: the bar keeps the order of first lines.
    if (m_pendingTabs.contains(name)) {
        while (makeOnePendingTab() != name) {
        }
    }
    const auto found = tabs.constFind(name);
    if (found != tabs.cend())
        return *found;
    recordTab(name);
    return buildTab(name);
}

// A first line makes its tab at once while this turn of the event loop has
// room; past that the tab is recorded (so member lists, topics and renames
// find it) and its page waits, with the lines that come meanwhile.
void MainWindow::openTabForLine(const QString& name)
{
    const bool fromServer = currentTab == TabNames::server();
    if (m_pendingTabs.isEmpty() && tabTurnHasRoom()) {
        const int index = tabWidget->indexOf(openTab(name).page);
        if (fromServer)
            tabWidget->setCurrentIndex(index); // runs onTabChanged before the line is drawn
        return;
    }
    recordTab(name);
    m_pendingTabs.add(name, fromServer);
    if (m_pendingTabs.size() == 1)
        QTimer::singleShot(0, this, &MainWindow::makePendingTabs);
}

// The record and what the server must hear of a new tab; the page comes with buildTab.
void MainWindow::recordTab(const QString& name)
{
    TabInfo info;
    if (TabNames::isPrivate(name))
        info.peerNick = TabNames::peerOf(name);
    tabs.insert(name, info);
    if (TabNames::isPrivate(name)) {
        indexPeer(name, info.peerNick);
        watchPeer(info.peerNick);
    }
}

MainWindow::TabInfo MainWindow::buildTab(const QString& name)
{
    const bool isChannel = TabNames::isChannel(name);
    QWidget* page = createChannelTab(name, isChannel);
    TabInfo info = makeTabRecord(page, name, isChannel);
    // A line may have marked the tab while it waited.
    info.highlighted = tabs.value(name).highlighted;
    tabs.insert(name, info);
    if (isChannel) {
        updateTopicLabel(name);
        updateTopicEditButton(name);
    }
    // A tab opened after the font was chosen reads like the others.
    if (info.chatView) {
        info.chatView->setFont(chatFont);
        applyChatBackground(info.chatView, chatBackground());
    }
    // The bar asks for the close button once the tab is in view.
    const int index = addTabPage(page, name);
    if (info.highlighted)
        tabBar->highlightTab(index);
    return tabs.value(name);
}

bool MainWindow::tabTurnHasRoom()
{
    if (!m_pendingTabs.turnOpen()) {
        const auto endTabTurn = [this] { m_pendingTabs.endTurn(); };
        QTimer::singleShot(0, this, endTabTurn);
    }
    return m_pendingTabs.takeTurnShare();
}

// One share of the waiting tabs per turn of the event loop, oldest first.
void MainWindow::makePendingTabs()
{
    while (!m_pendingTabs.isEmpty() && tabTurnHasRoom())
        makeOnePendingTab();
    if (!m_pendingTabs.isEmpty())
        QTimer::singleShot(0, this, &MainWindow::makePendingTabs);
}

// Returns the name of the tab made, or an empty name when none waits.
QString MainWindow::makeOnePendingTab()
{
    if (m_pendingTabs.isEmpty())
        return QString();
    const PendingTabs::Tab waiting = m_pendingTabs.takeFirst();
    const TabInfo info = buildTab(waiting.name);
    // Selected as its first line would have selected it, unless the user has moved on.
    if (waiting.select && currentTab == TabNames::server())
        tabWidget->setCurrentWidget(info.page);
    for (const ChatLine& line : waiting.lines)
        info.chatView->appendLine(line);
    return waiting.name;
}

// Every per-tab record goes with the tab, a channel's members too: closing
// the tab leaves the channel, and no later QUIT or NICK may open it again.
void MainWindow::forgetTab(const QString& name)
{
    if (TabNames::isPrivate(name)) {
        const QString peer = tabs.value(name).peerNick;
        unindexPeer(name, peer);
        unwatchPeer(peer);
    }
    if (TabNames::isChannel(name))
        dropMembers(name);
    tabs.remove(name);
    inputDrafts.remove(name);
    topics.remove(name);
}

// WATCH entries are kept by lower-case nick, so one is sent per peer however
// its tabs are spelt.
void MainWindow::watchPeer(const QString& nick)
{
    const QString key = nick.toLower();
    if (key.isEmpty() || watchedNicks.contains(key))
        return;
    irc->sendWatch(nick, true);
    watchedNicks.insert(key);
}

void MainWindow::unwatchPeer(const QString& nick)
{
    if (watchedNicks.remove(nick.toLower()))
        irc->sendWatch(nick, false);
}

QString MainWindow::tabNameAt(int index) const
{
    const QWidget* page = tabWidget->widget(index);
    if (!page)
        return QString();
    for (auto it = tabs.cbegin(); it != tabs.cend(); ++it) {
        if (it->page == page)
            return it.key();
    }
    return tabWidget->tabText(index).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void MainWindow::closeTab(int index)
{
    if (index < 0)
        return;
    const QString name = tabNameAt(index);
    if (name.isEmpty() || name == TabNames::server())
        return;

    if (TabNames::isChannel(name) && irc->isConnected()) {
        irc->partChannel(name);
        appendMessageToTab(TabNames::server(), QStringLiteral("*** You left %1").arg(name), QString(), false);
    }
    if (name == TabNames::list()) {
        channelListTree = nullptr;
        channelListInfoLabel = nullptr;
    }

    QWidget* page = tabWidget->widget(index);
    tabWidget->removeTab(index);
    // The page goes with its history: a tab opened again starts afresh.
    if (page)
        page->deleteLater();
    forgetTab(name);

    if (currentTab == name) {
        currentTab = TabNames::server();
        updateUserListVisibility(false);
        emojiButton->hide();
        updateNickCompletionModel();
    }
}

void MainWindow::onTabChanged(int index)
{
    if (index < 0)
        return;
    if (!currentTab.isEmpty())
        inputDrafts.insert(currentTab, inputLine->text());

    const QString name = tabNameAt(index);
    currentTab = name;

    auto record = tabs.find(name);
    if (record != tabs.end() && record->highlighted) {
        record->highlighted = false;
        tabBar->unhighlightTab(tabWidget->currentIndex());
    }

    const bool isChannel = TabNames::isChannel(name);
    emojiButton->setVisible(name != TabNames::server() && name != TabNames::list());
    updateUserListVisibility(isChannel);

    if (inputStack)
        inputStack->setCurrentIndex(name == TabNames::list() ? 1 : 0);
    inputLine->setPlaceholderText(name == TabNames::server() ? QStringLiteral("Type a command...")
                                                             : QStringLiteral("Type a message..."));

    showMembers(isChannel ? channelUsers.value(name) : QStringList());
    if (isChannel && record != tabs.end() && record->topicBar) {
        record->topicBar->show();
        updateTopicLabel(name);
        updateTopicEditButton(name);
    }

    updateNickCompletionModel();
    updateOwnUserAppearance();
    inputLine->setText(inputDrafts.value(name));
    markCurrentCloseButton(index);
    const auto deferredAdjustSplitter = [this] { adjustSplitterToRatio(); };
    QTimer::singleShot(0, this, deferredAdjustSplitter);
}

void MainWindow::onTabContextMenu(const QPoint& pos)
{
    const int index = tabBar->tabAt(pos);
    if (index < 0)
        return;
    const QString name = tabNameAt(index);
    if (name == TabNames::server() || name == TabNames::list())
        return;

    QMenu menu;
    QAction* close = menu.addAction(QStringLiteral("Close"));
    QAction* autojoin = menu.addAction(QStringLiteral("Autojoin on connect"));
    autojoin->setCheckable(true);
    // A private tab's entry is the nick it shows, never its name's suffix.
    const QString entry = TabNames::peerOf(name);
    const bool listed = autojoinChannels.contains(entry);
    autojoin->setChecked(listed);

    // The page, not the index: the menu runs an event loop in which tabs may come and go.
    const QPointer<QWidget> page = tabWidget->widget(index);
    QAction* chosen = menu.exec(tabBar->mapToGlobal(pos));
    if (chosen == close && page)
        closeTab(tabWidget->indexOf(page));
    else if (chosen == autojoin)
        setChannelAutojoin(entry, !listed);
}

void MainWindow::addCloseButton(int index)
{
    auto* button = new QPushButton(QString(QChar(0x00D7)));
    button->setObjectName(QStringLiteral("tabCloseButton"));
    button->setFixedSize(20, 20);
    button->setFlat(true);
    button->setCursor(Qt::ArrowCursor);
    // Bound to the page, so it closes its own tab wherever the tab has moved,
    // and no close or move has to rebind the others.
    const QPointer<QWidget> page = tabWidget->widget(index);
    const auto closeTabFromButton = [this, page] {
        if (page)
            closeTab(tabWidget->indexOf(page));
    };
    connect(button, &QPushButton::clicked, this, closeTabFromButton);
    tabBar->setTabButton(index, QTabBar::LeftSide, button);
    if (index == tabWidget->currentIndex())
        markCurrentCloseButton(index);
}

// Only the two buttons whose colour changes are restyled.
void MainWindow::markCurrentCloseButton(int index)
{
    const auto setCurrent = [](QWidget* button, bool current) {
        if (!button || button->property("current").toBool() == current)
            return;
        button->setProperty("current", current);
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
    };
    QWidget* button = index >= 0 ? tabBar->tabButton(index, QTabBar::LeftSide) : nullptr;
    if (button == m_currentCloseButton)
        return;
    setCurrent(m_currentCloseButton, false);
    m_currentCloseButton = button;
    setCurrent(button, true);
}

QString MainWindow::findPrivateChatTab(const QString& nick) const
{
    const auto found = m_tabsByPeer.constFind(nick.toCaseFolded());
    return found == m_tabsByPeer.cend() || found->isEmpty() ? QString() : found->constFirst();
}

void MainWindow::indexPeer(const QString& tab, const QString& peer)
{
    QStringList& names = m_tabsByPeer[peer.toCaseFolded()];
    const auto at = std::lower_bound(names.begin(), names.end(), tab);
    if (at == names.end() || *at != tab)
        names.insert(at, tab);
}

void MainWindow::unindexPeer(const QString& tab, const QString& peer)
{
    const auto found = m_tabsByPeer.find(peer.toCaseFolded());
    if (found == m_tabsByPeer.end())
        return;
    found->removeOne(tab);
    if (found->isEmpty())
        m_tabsByPeer.erase(found);
}
