// The menu bar.
#include "MainWindow.h"

#include "IRCConnection.h"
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
    channel->addAction(QStringLiteral("Channel &List"), this, &MainWindow::openChannelList);

    // The entries below keep their places here: the platform's application
    // menu would otherwise take them over.
    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    QAction* preferences =
        settings->addAction(QStringLiteral("&Preferences..."), this, &MainWindow::openPreferencesWindow);
    preferences->setMenuRole(QAction::NoRole);

    QMenu* about = menuBar()->addMenu(QStringLiteral("About"));
    about->addAction(QStringLiteral("About Velmora"), this, &MainWindow::showAboutDialog)
        ->setMenuRole(QAction::NoRole);
    about->addAction(QStringLiteral("Help"), this, &MainWindow::showHelpDialog)->setMenuRole(QAction::NoRole);
}

void MainWindow::onConnectTriggered()
{
    showConnectDialog();
}

// Unlike /list, the menu says nothing before registration: the entry simply does nothing.
void MainWindow::openChannelList()
{
    if (!irc->isRegistered())
        return;
    showListTabForListing();
    sendLine(QStringLiteral("LIST"));
}

// Each use opens a window of its own; it reads the values as they are now.
void MainWindow::openPreferencesWindow()
{
    // It deletes itself when closed.
    (new PreferencesDialog(this))->show();
}
