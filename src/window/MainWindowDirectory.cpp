// The channel directory: the "List" tab, its rows as a listing arrives, the
// search filter and the rows' menu and double click.
#include "MainWindow.h"

#include "IRCConnection.h"
#include "MenuText.h"
#include "MyTabWidget.h"
#include "NumericTreeWidgetItem.h"
#include "TabNames.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char DarkTreeSheet[] = "QTreeWidget { background-color: #1E1E1E; color: #DDDDDD; alternate-background-color: "
                             "#252525; }QTreeWidget::item:hover { background-color: #3A3A3A; }"
                             "QTreeWidget::item:selected { background-color: #505050; }";

} // namespace

// The record holds only the page: "List" has no chat view and no topic bar.
void MainWindow::createListTab()
{
    const QString name = TabNames::list();
    if (tabs.contains(name))
        return;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    channelListInfoLabel = new QLabel(QStringLiteral("Server: loading..."));
    channelListInfoLabel->setObjectName(QStringLiteral("channelListInfoLabel"));
    // The server's own name goes in here: never read as markup.
    channelListInfoLabel->setTextFormat(Qt::PlainText);
    channelListInfoLabel->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px;"));
    layout->addWidget(channelListInfoLabel);

    channelListTree = new QTreeWidget;
    channelListTree->setObjectName(QStringLiteral("channelListTree"));
    channelListTree->setHeaderLabels({QStringLiteral("Channel"), QStringLiteral("Users"), QStringLiteral("Topic")});
    channelListTree->setRootIsDecorated(false);
    channelListTree->setAlternatingRowColors(true);
    // Every row is one line high: the view need not measure each of many thousands.
    channelListTree->setUniformRowHeights(true);
    channelListTree->setSortingEnabled(false);
    QHeaderView* header = channelListTree->header();
    header->setMinimumHeight(30);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 4px; font-weight: bold; }"));
    channelListTree->setStyleSheet(currentTheme == QLatin1String("dark") ? QString::fromLatin1(DarkTreeSheet)
                                                                         : QString());
    header->setSectionResizeMode(NumericTreeWidgetItem::ChannelColumn, QHeaderView::Interactive);
    header->setMinimumSectionSize(120);
    channelListTree->setColumnWidth(NumericTreeWidgetItem::ChannelColumn, 200);
    channelListTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(channelListTree, &QWidget::customContextMenuRequested, this, &MainWindow::showChannelListContextMenu);
    connect(channelListTree, &QTreeWidget::itemDoubleClicked, this, &MainWindow::onChannelListDoubleClicked);
    layout->addWidget(channelListTree);

    TabInfo info;
    info.page = page;
    tabs.insert(name, info);
    addTabPage(page, name);
}

void MainWindow::resetChannelList()
{
    m_listRows.discard();
    if (channelListTree)
        channelListTree->clear();
    if (channelListInfoLabel)
        channelListInfoLabel->setText(QStringLiteral("Server: loading..."));
}

void MainWindow::showListTabForListing()
{
    createListTab();
    resetChannelList();
    const auto listTab = tabs.constFind(TabNames::list());
    if (listTab != tabs.cend() && listTab->page)
        tabWidget->setCurrentWidget(listTab->page);
}

void MainWindow::onListStart()
{
    receivingList = true;
    appendMessageToTab(TabNames::server(), QStringLiteral("*** Receiving channel list..."), QString(), false);
    // The rows of an earlier listing stay: only the menu action and /list clear them.
    if (channelListTree)
        m_listRows.start(channelListTree);
}

void MainWindow::onListChannel(const QString& channel, const QString& userCount, const QString& topic)
{
    if (channelListTree)
        m_listRows.add(channelListTree, channel, userCount, topic);
}

void MainWindow::onListInfo(const QString& serverName, int totalChannels, qint64 totalUsers)
{
    if (channelListInfoLabel)
        channelListInfoLabel->setText(QStringLiteral("%1: %2 channels, %3 users")
                                          .arg(serverName, QString::number(totalChannels),
                                               QString::number(totalUsers)));
}

void MainWindow::onListEnd()
{
    endChannelListFill();
    receivingList = false;
    appendMessageToTab(TabNames::server(), QStringLiteral("*** Channel list complete."), QString(), false);
}

void MainWindow::endChannelListFill()
{
    m_listRows.finish(channelListTree);
}

// The engine's state is checked first: a row may stay on screen long after
// the connection that listed it.
void MainWindow::onChannelListDoubleClicked(QTreeWidgetItem* item, int /*column*/)
{
    if (!item || !irc->isConnected())
        return;
    const QString channel = item->text(NumericTreeWidgetItem::ChannelColumn);
    if (!TabNames::isJoinableChannel(channel))
        return;
    // Selecting it refreshes the topic bar of a tab just made.
    tabWidget->setCurrentWidget(openTab(channel).page);
    irc->joinChannel(channel);
}

void MainWindow::filterChannelList(const QString& text)
{
    m_listRows.filter(channelListTree, text);
}

void MainWindow::showChannelListContextMenu(const QPoint& pos)
{
    if (!channelListTree)
        return;
    const QTreeWidgetItem* row = channelListTree->itemAt(pos);
    if (!row)
        return;
    const QString channel = row->text(NumericTreeWidgetItem::ChannelColumn);
    const bool listed = autojoinChannels.contains(channel);

    QMenu menu;
    QAction* join = menu.addAction(QStringLiteral("Join ") + literalAmpersands(channel));
    QAction* autojoin = menu.addAction(QStringLiteral("Autojoin on connect"));
    autojoin->setCheckable(true);
    autojoin->setChecked(listed);
    const bool joinable = TabNames::isJoinableChannel(channel);
    join->setEnabled(joinable);
    autojoin->setEnabled(joinable);

    // Only the copied name is used afterwards: the menu's own event loop may
    // clear the tree or close the tab.
    QAction* chosen = menu.exec(channelListTree->viewport()->mapToGlobal(pos));
    if (chosen == join)
        irc->joinChannel(channel);
    else if (chosen == autojoin)
        setChannelAutojoin(channel, !listed);
}
