// The channel directory.
#include "MainWindow.h"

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
