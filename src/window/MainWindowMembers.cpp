// The member list panel: its share of the width, the own entry's look, nick
// completion and the member's actions.
#include "MainWindow.h"

#include "ChatView.h"
#include "IRCConnection.h"
#include "MyTabWidget.h"
#include "TabNames.h"

#include <QCompleter>
#include <QListWidget>
#include <QResizeEvent>
#include <QSplitter>
#include <QStringListModel>

QString MainWindow::stripModePrefix(const QString& entry) const
{
    static const QString prefixes = QStringLiteral("~&@%+");
    if (!entry.isEmpty() && prefixes.contains(entry.front()))
        return entry.mid(1);
    return entry;
}

void MainWindow::updateUserListVisibility(bool visible)
{
    userListVisible = visible;
    userList->setVisible(visible);
    adjustSplitterToRatio();
}

void MainWindow::adjustSplitterToRatio()
{
    if (!splitter)
        return;
    const int w = splitter->width();
    if (w <= 0)
        return;
    if (userList && !userList->isHidden())
        splitter->setSizes({w - w / 5, w / 5});
    else
        splitter->setSizes({w, 0});
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    adjustSplitterToRatio();
}

void MainWindow::updateOwnUserAppearance()
{
    if (!userListVisible)
        return;
    const QString own = irc->currentNick();
    for (int i = 0; i < userList->count(); ++i) {
        QListWidgetItem* item = userList->item(i);
        if (stripModePrefix(item->text()).compare(own, Qt::CaseInsensitive) != 0)
            continue;
        QFont font = item->font();
        font.setItalic(isAway);
        item->setFont(font);
        item->setForeground(isAway ? QBrush(QColor(0xAA, 0xAA, 0xAA)) : QBrush(QColor()));
        return;
    }
}

void MainWindow::updateNickCompletionModel()
{
    QStringList nicks;
    const auto users = channelUsers.constFind(currentTab);
    if (TabNames::isChannel(currentTab) && users != channelUsers.cend()) {
        static const QString prefixes = QStringLiteral("@+%~&");
        for (const QString& entry : *users)
            nicks.append(!entry.isEmpty() && prefixes.contains(entry.front()) ? entry.mid(1) : entry);
    } else if (!TabNames::isChannel(currentTab) && currentTab != TabNames::server()) {
        nicks.append(currentTab);
    }
    nicks.append(irc->currentNick());
    nicks.removeDuplicates();

    auto* model = qobject_cast<QStringListModel*>(completer->model());
    if (!model) {
        model = new QStringListModel(completer);
        completer->setModel(model);
    }
    model->setStringList(nicks);
}

bool MainWindow::isUserOperator(const QString& channel) const
{
    if (!irc || !irc->isConnected())
        return false;
    const auto users = channelUsers.constFind(channel);
    if (users == channelUsers.cend())
        return false;
    const QString own = irc->currentNick();
    for (const QString& entry : *users) {
        if (stripModePrefix(entry) == own)
            return entry.startsWith(u'~') || entry.startsWith(u'&') || entry.startsWith(u'@')
                   || entry.startsWith(u'%');
    }
    return false;
}

void MainWindow::onUserDoubleClicked(QListWidgetItem* item)
{
    if (!item || !irc->isConnected())
        return;
    const QString nick = stripModePrefix(item->text());
    if (nick.isEmpty() || nick.compare(irc->currentNick(), Qt::CaseInsensitive) == 0
        || (!pendingNick.isEmpty() && nick.compare(pendingNick, Qt::CaseInsensitive) == 0))
        return;

    tabWidget->setCurrentWidget(openTab(nick).page);
}

void MainWindow::showUserContextMenu(const QPoint& /*pos*/)
{
}
