// The application icon and the tray.
#include "MainWindow.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>

// Sets the application icon, then builds a tray icon whose clicks and menu bring the window back.
// The icon and menu are children of the window, which deletes them.
void MainWindow::initSystemTray()
{
    const QIcon icon(QStringLiteral(":/icons/app_icon"));
    QApplication::setWindowIcon(icon);
    // Without a tray, trayIcon is not created here and showNotification() can fall back to the
    // status bar.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;

    trayIcon = new QSystemTrayIcon(icon, this);
    trayIcon->setToolTip(QStringLiteral("Velmora"));
    connect(trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::onTrayActivated);

    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Show Velmora"), this, &MainWindow::showFromTray);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit"), qApp, &QCoreApplication::quit);
    trayIcon->setContextMenu(menu);
    trayIcon->show();
}

void MainWindow::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    // Only a minimized window is restored, so a maximized one stays maximized.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::showFromTray()
{
    showNormal();
    raise();
    activateWindow();
}
