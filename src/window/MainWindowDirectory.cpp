// The channel directory.
#include "MainWindow.h"

#include "TabNames.h"

#include <QVBoxLayout>

// The record holds only the page: "List" has no chat view and no topic bar.
void MainWindow::createListTab()
{
    const QString name = TabNames::list();
    if (tabs.contains(name))
        return;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    TabInfo info;
    info.page = page;
    tabs.insert(name, info);
    addCloseButton(addTabPage(page, name));
}

void MainWindow::onListStart()
{
    receivingList = true;
}

void MainWindow::onListChannel(const QString& /*channel*/, const QString& /*userCount*/, const QString& /*topic*/)
{
}

void MainWindow::onListEnd()
{
    receivingList = false;
}

void MainWindow::onListInfo(const QString& /*serverName*/, int /*totalChannels*/, qint64 /*totalUsers*/)
{
}

void MainWindow::onChannelListDoubleClicked(QTreeWidgetItem* /*item*/, int /*column*/)
{
}

void MainWindow::filterChannelList(const QString& /*text*/)
{
}

void MainWindow::showChannelListContextMenu(const QPoint& /*pos*/)
{
}
