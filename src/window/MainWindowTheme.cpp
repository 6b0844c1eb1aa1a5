// Applying a theme to the main window.
#include "MainWindow.h"

#include "HighlightTabBar.h"
#include "MyTabWidget.h"
#include "ThemeManager.h"

#include <QListWidget>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

// Old style sheets are cleared before the new theme's sheets go on. The theme name is then stored
// in currentTheme and in the settings, and the chat views are recoloured from it. Tab bar, user
// list and splitter must exist by then, as they are used unchecked.
void MainWindow::applyTheme(const QString& theme)
{
    setStyleSheet(QString());
    if (QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setStyleSheet(QString());
    // Null once the list tab has been closed.
    if (channelListTree)
        channelListTree->setStyleSheet(QString());

    setAttribute(Qt::WA_TranslucentBackground, false);
    setAutoFillBackground(true);
    if (QWidget* central = centralWidget()) {
        central->setAttribute(Qt::WA_TranslucentBackground, false);
        central->setAutoFillBackground(true);
        central->setStyleSheet(QString());
    }

    setStyleSheet(ThemeManager::globalStyleSheet(theme));
    // Must precede applyChatBackground(), which computes its look from currentTheme.
    currentTheme = theme;
    QSettings().setValue(QStringLiteral("theme"), theme);
    tabBar->setTheme(theme);
    userList->setStyleSheet(ThemeManager::userListStyleSheet(theme));
    tabWidget->setStyleSheet(ThemeManager::tabWidgetStyleSheet(theme));
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: transparent; }"));
    applyChatBackground();
    if (tabWidget && tabWidget->tabBar())
        tabWidget->tabBar()->updateGeometry();
    // Visibility follows the window's own flag, whatever the restyling did.
    userList->setVisible(userListVisible);
    updateStatusBar();
    repaint();
}
