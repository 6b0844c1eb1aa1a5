// The away, nick and join dialogs.
#include "MainWindow.h"

void MainWindow::onJoinChannel()
{
}

void MainWindow::onSetAway()
{
}

void MainWindow::onChangeNick()
{
}
