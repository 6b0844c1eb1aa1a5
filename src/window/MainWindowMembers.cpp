// The member list panel: the widget beside the chat, its share of the width,
// the own entry's look, nick completion and the member's actions.
#include "MainWindow.h"

#include "ChatFormat.h"
#include "IRCConnection.h"
#include "MemberList.h"
#include "MyTabWidget.h"
#include "TabNames.h"

#include <QCompleter>
#include <QListWidget>
#include <QMenu>
#include <QResizeEvent>
#include <QSplitter>
#include <QStringListModel>

namespace {

// Up to 32 member changes between two calls of onLinesHandled update the completion one by one;
// the 33rd marks it stale and a single rebuild replaces the rest.
constexpr int MaxCompletionMovesPerRead = 32;

} // namespace

// The symbols come from channelUsers, where onMemberPrefixes sets them, so an entry is split by
// the same set that ranks the lists.
QString MainWindow::stripModePrefix(const QString& entry) const
{
    return MemberList::nickOf(entry, channelUsers.prefixSymbols()).toString();
}

// The nick asked for counts as well: the server has not answered yet.
bool MainWindow::isOwnMember(const QString& nick) const
{
    return isOwnLine(nick, irc->currentNick(), pendingNick);
}

void MainWindow::showMembers(const QStringList& entries)
{
    // With updates off, clearing and refilling a long list repaints once instead of showing it
    // empty in between.
    userList->setUpdatesEnabled(false);
    userList->clear();
    userList->addItems(entries);
    userList->setUpdatesEnabled(true);
}

// The rows must be in the widget before the last call: it looks up the own item by row, and new
// items start without the away look.
void MainWindow::showCurrentMembers()
{
    showMembers(channelUsers.value(currentTab));
    updateNickCompletionModel();
    updateOwnUserAppearance();
}

// The widget shows the current channel's list row for row, so the rows a
// change names are the widget's too. A moved item keeps its look.
void MainWindow::showMemberChange(const QString& channel, const MemberLists::Change& change)
{
    if (currentTab != channel || !change.moved())
        return;
    // An entry that keeps its row only gets new text, so the item and its selection stay.
    if (change.removedAt >= 0 && change.removedAt == change.insertedAt) {
        if (QListWidgetItem* item = userList->item(int(change.removedAt)))
            item->setText(change.newEntry);
    } else {
        // takeItem hands the item to this method, which must insert it again or delete it. The
        // insert row counts without the taken one: from 2 to 5 means take row 2, then insert at 5
        // in the shortened list.
        QListWidgetItem* item = change.removedAt >= 0 ? userList->takeItem(int(change.removedAt)) : nullptr;
        if (change.insertedAt >= 0) {
            if (!item)
                item = new QListWidgetItem;
            item->setText(change.newEntry);
            userList->insertItem(int(change.insertedAt), item);
        } else {
            delete item;
        }
    }
    // Once stale, the counter rests and single moves are skipped, since the model no longer
    // matches the rows they refer to.
    m_completionStale = m_completionStale || ++m_completionMoves > MaxCompletionMovesPerRead;
    if (!m_completionStale)
        m_completion.moved(*completionModel(), change.removedAt, change.insertedAt,
                           stripModePrefix(change.newEntry), ownNickListed());
}

void MainWindow::onLinesHandled()
{
    // The next batch starts with a full allowance, and a stale model is rebuilt once here however
    // many changes were skipped.
    m_completionMoves = 0;
    if (m_completionStale)
        updateNickCompletionModel();
}

void MainWindow::updateUserListVisibility(bool visible)
{
    userListVisible = visible;
    // The splitter reads the list's hidden state, so this comes before the sizes are set.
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
    // isHidden is false for a list whose window is not shown yet, where isVisible would be false
    // too. The chat takes the rounding: a width of 1003 gives 803 and 200.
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
    // The row found in the stored list is used directly in the widget, which works only while both
    // hold the same rows.
    const ChannelMembers* members = channelUsers.find(currentTab);
    const qsizetype row = members ? members->rowOfCaseInsensitive(irc->currentNick()) : -1;
    QListWidgetItem* item = row >= 0 ? userList->item(int(row)) : nullptr;
    if (!item)
        return;
    QFont font = item->font();
    font.setItalic(isAway);
    item->setFont(font);
    item->setForeground(isAway ? QBrush(QColor(0xAA, 0xAA, 0xAA)) : QBrush(QColor()));
}

QStringListModel* MainWindow::completionModel()
{
    // The cast gives null if there is no model or one of another type; the new model belongs to
    // the completer.
    auto* model = qobject_cast<QStringListModel*>(completer->model());
    if (!model) {
        model = new QStringListModel(completer);
        completer->setModel(model);
    }
    return model;
}

void MainWindow::updateNickCompletionModel()
{
    QStringList nicks;
    const ChannelMembers* members = channelUsers.find(currentTab);
    if (TabNames::isChannel(currentTab) && members)
        nicks = members->nicks();
    else if (!TabNames::isChannel(currentTab) && currentTab != TabNames::server())
        nicks.append(currentTab);
    // A channel without a stored list, and "Server", reset the model to no nicks; a private tab
    // offers its own name.
    m_completion.reset(*completionModel(), nicks, irc->currentNick());
    m_completionStale = false;
}

void MainWindow::followOwnNickInCompletion()
{
    // A stale model is left alone: the rebuild to come reads the current nick anyway.
    if (!m_completionStale)
        m_completion.setOwnNick(*completionModel(), irc->currentNick(), ownNickListed());
}

// Follows the same cases as updateNickCompletionModel, so single updates and a full rebuild agree
// on whether the own nick is listed.
bool MainWindow::ownNickListed() const
{
    const QString own = irc->currentNick();
    if (!TabNames::isChannel(currentTab))
        return currentTab != TabNames::server() && currentTab == own;
    const ChannelMembers* members = channelUsers.find(currentTab);
    return members && members->contains(own);
}

bool MainWindow::isUserOperator(const QString& channel) const
{
    if (!irc || !irc->isConnected())
        return false;
    const ChannelMembers* members = channelUsers.find(channel);
    // The entry is judged by the symbols of its own list; a channel without a list gives false.
    return members && MemberList::isOperatorEntry(members->entryOf(irc->currentNick()), members->symbols());
}

void MainWindow::onUserDoubleClicked(QListWidgetItem* item)
{
    if (item)
        openPrivateChat(stripModePrefix(item->text()));
}

// Opens the tab (and its WATCH) once; later calls only select it.
void MainWindow::openPrivateChat(const QString& nick)
{
    if (!irc->isConnected() || nick.isEmpty() || isOwnMember(nick))
        return;
    tabWidget->setCurrentWidget(openTab(TabNames::privateTab(nick)).page);
}

// The menu runs an event loop in which the list may change under it: what
// it acts on is taken before, as text, never as the item.
void MainWindow::showUserContextMenu(const QPoint& pos)
{
    const QListWidgetItem* item = userList->itemAt(pos);
    if (!item)
        return;
    const QString nick = stripModePrefix(item->text());
    if (nick.isEmpty())
        return;
    const QString channel = currentTab;
    const QPoint where = userList->mapToGlobal(pos);

    QMenu menu;
    if (isOwnMember(nick)) {
        QAction* away = menu.addAction(isAway ? QStringLiteral("Unmark Away") : QStringLiteral("Marked Away..."));
        QAction* changeNick = menu.addAction(QStringLiteral("Change Nick..."));
        // A dismissed menu returns null, which matches none of the actions.
        const QAction* chosen = menu.exec(where);
        if (chosen == away)
            onSetAway();
        else if (chosen == changeNick)
            onChangeNick();
        return;
    }

    QAction* chat = menu.addAction(QStringLiteral("Open Private Chat"));
    QAction* whois = menu.addAction(QStringLiteral("Whois"));
    menu.addSeparator();
    QAction* kick = menu.addAction(QStringLiteral("Kick"));
    QAction* ban = menu.addAction(QStringLiteral("Ban"));
    QAction* kickBan = menu.addAction(QStringLiteral("Kick/Ban"));
    const QAction* chosen = menu.exec(where);

    // One pass each: a channel name may hold "%".
    const QString banLine = QStringLiteral("MODE %1 +b %2!*@*").arg(channel, nick);
    if (chosen == chat) {
        openPrivateChat(nick);
    } else if (chosen == whois) {
        // The tab the menu was opened in, even if another was selected while it was up.
        whoisTargetTab = channel;
        irc->sendWhois(nick);
    } else if (chosen == kick) {
        irc->sendRaw(QStringLiteral("KICK %1 %2 :Requested").arg(channel, nick));
    } else if (chosen == ban) {
        // For bob in #qt this sends "MODE #qt +b bob!*@*": that nick with whatever user and host.
        irc->sendRaw(banLine);
    } else if (chosen == kickBan && irc->sendRaw(banLine)) {
        // Sent only after the ban was accepted for sending; the ban goes first so that the nick
        // cannot rejoin between the two.
        irc->sendRaw(QStringLiteral("KICK %1 %2 :Banned").arg(channel, nick));
    }
}
