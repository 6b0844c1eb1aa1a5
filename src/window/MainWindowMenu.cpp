// The menu bar.
#include "MainWindow.h"

#include "PreferencesDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

void MainWindow::setupMenuBar()
{
    QMenu* server = menuBar()->addMenu(QStringLiteral("&Server"));
    server->addAction(QStringLiteral("&Connect..."), this, &MainWindow::onConnectTriggered);
    server->addAction(QStringLiteral("&Disconnect"), this, &MainWindow::onDisconnectTriggered);
    server->addSeparator();
    server->addAction(QStringLiteral("&Reconnect"), this, &MainWindow::onReconnectTriggered);
    server->addSeparator();
    QAction* quit = server->addAction(QStringLiteral("&Quit"), qApp, &QCoreApplication::quit);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setMenuRole(QAction::NoRole);
    // Some platforms bind no Quit sequence at all.
    if (QKeySequence::keyBindings(QKeySequence::Quit).isEmpty())
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    else
        quit->setShortcuts(QKeySequence::Quit);

    QMenu* user = menuBar()->addMenu(QStringLiteral("&User"));
    awayAction = user->addAction(QStringLiteral("Marked Away..."), this, &MainWindow::onSetAway);
    user->addAction(QStringLiteral("Change Nick..."), this, &MainWindow::onChangeNick);

    QMenu* channel = menuBar()->addMenu(QStringLiteral("&Channel"));
    channel->addAction(QStringLiteral("&Join channel..."), this, &MainWindow::onJoinChannel);

    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    QAction* preferences =
        settings->addAction(QStringLiteral("&Preferences..."), this, &MainWindow::openPreferencesWindow);
    preferences->setMenuRole(QAction::NoRole);
}

void MainWindow::onConnectTriggered()
{
    showConnectDialog();
}

// Each use opens a window of its own; it reads the values as they are now.
void MainWindow::openPreferencesWindow()
{
    auto* dialog = new PreferencesDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
