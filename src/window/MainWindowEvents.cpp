// Channel and user events from the engine: each changes the member lists,
// topics and tab records, then prints what EventLines makes of it.
#include "MainWindow.h"

#include "ChatFormat.h"
#include "EventLines.h"
#include "IRCConnection.h"
#include "MyTabWidget.h"
#include "TabNames.h"

#include <QListWidget>
#include <QStringListModel>

void MainWindow::appendEventLine(const EventLine& line)
{
    appendMessageToTab(line.tab, line.text, line.sender, line.isEvent, line.ownEvent);
}

void MainWindow::onPrivmsg(const QString& from, const QString& target, const QString& text)
{
    appendEventLine(EventLines::message(from, target, text, irc->currentNick()));
}

// A notice never opens a private tab: without one it goes to "Server".
void MainWindow::onNotice(const QString& from, const QString& target, const QString& text)
{
    const QString privateTab = TabNames::isChannel(target) ? QString() : findPrivateChatTab(from);
    appendEventLine(EventLines::notice(from, target, text, privateTab));
}

void MainWindow::onJoin(const QString& nick, const QString& channel)
{
    appendEventLine(EventLines::joined(nick, channel));
    // The server's NAMES reply sets the list of a channel we join.
    if (nick == irc->currentNick()) {
        updateTopicEditButton(channel);
        return;
    }

    auto users = channelUsers.find(channel);
    if (users == channelUsers.end()) {
        users = channelUsers.insert(channel, QStringList());
        m_joinOrder.remove(channel);
    }
    const MemberList::Joined joined = MemberList::addJoined(*users, m_joinOrder[channel], nick);
    if (currentTab == channel) {
        if (joined.index >= 0)
            addUserToList(channel, nick);
        followJoinInCompletion(joined, nick);
    }

    const QString privateTab = findPrivateChatTab(nick);
    if (!privateTab.isEmpty())
        appendEventLine(EventLines::backOnline(privateTab));
}

// The stored order changed: the completion list moves the same steps.
void MainWindow::followJoinInCompletion(const MemberList::Joined& joined, const QString& nick)
{
    if (joined.resorted) {
        updateNickCompletionModel();
        return;
    }
    QStringListModel& model = *completionModel();
    const QString own = irc->currentNick();
    for (const MemberList::Move& move : joined.moves) {
        if (move.insert)
            m_completion.inserted(model, move.index, move.text, own);
        else
            m_completion.removed(model, move.index, own);
    }
    if (joined.index >= 0)
        m_completion.inserted(model, joined.index, nick, own);
}

void MainWindow::onPart(const QString& nick, const QString& channel, const QString& reason)
{
    const bool own = nick == irc->currentNick();
    // Closing the tab sent this PART, and took the channel's records with it.
    if (own && !tabs.contains(channel)) {
        dropMembers(channel);
        return;
    }
    appendEventLine(EventLines::left(nick, channel, reason));
    if (own) {
        dropMembers(channel);
        updateTopicEditButton(channel);
        return;
    }
    removeMember(channel, nick);
}

void MainWindow::onNick(const QString& oldNick, const QString& newNick)
{
    // The engine has taken an own nick change already: currentNick is the new one.
    const QString own = irc->currentNick();
    const bool ownChange = oldNick == own || newNick == own;
    const QStringList channels = channelUsers.keys();
    for (const QString& channel : channels) {
        QStringList& users = channelUsers[channel];
        const MemberList::Change renamed = MemberList::renameNick(users, oldNick, newNick);
        if (renamed.index < 0)
            continue;
        const QString entry = users.at(renamed.index);
        const auto order = m_joinOrder.find(channel);
        if (order != m_joinOrder.end())
            MemberList::noteRenamed(users, *order, renamed.index);

        appendEventLine(EventLines::renamed(channel, oldNick, newNick, ownChange));
        if (currentTab != channel)
            continue;
        removeUserFromList(channel, renamed.oldEntry);
        addUserToList(channel, entry);
        m_completion.replaced(*completionModel(), renamed.index, entry, own);
        if (ownChange) {
            updateTopicEditButton(channel);
            // The own entry is a new item at the end: it takes the away look again.
            updateOwnUserAppearance();
        }
    }
    if (ownChange)
        m_completion.setOwnNick(*completionModel(), own);
    renamePrivateTab(oldNick, newNick, ownChange);
}

// The first private tab with the nick follows it. A tab that already has the
// new name keeps it: both stay as they are, and the line goes to the old one.
void MainWindow::renamePrivateTab(const QString& oldNick, const QString& newNick, bool ownChange)
{
    const QString oldName = findPrivateChatTab(oldNick);
    if (oldName.isEmpty())
        return;
    const QString newName = TabNames::privateTab(newNick);
    if (oldName != newName && tabs.contains(newName)) {
        appendEventLine(EventLines::renamed(oldName, oldNick, newNick, ownChange));
        return;
    }

    TabInfo info = tabs.take(oldName);
    const QString oldPeer = info.peerNick;
    unindexPeer(oldName, oldPeer);
    info.peerNick = newNick;
    tabs.insert(newName, info);
    indexPeer(newName, newNick);
    m_pendingTabs.rename(oldName, newName);
    const int index = info.page ? tabWidget->indexOf(info.page) : -1;
    if (index >= 0)
        tabWidget->setTabText(index, tabLabel(newNick));
    // Exact: "Server" is no other spelling of a private tab "server".
    if (currentTab == oldName)
        currentTab = newName;
    if (inputDrafts.contains(oldName))
        inputDrafts.insert(newName, inputDrafts.take(oldName));
    // The server is asked about the nick the tab talks to now.
    if (findPrivateChatTab(oldPeer).isEmpty())
        unwatchPeer(oldPeer);
    watchPeer(newNick);

    appendEventLine(EventLines::renamed(newName, oldNick, newNick, ownChange));
}

void MainWindow::onNames(const QString& channel, const QStringList& names)
{
    pendingNames[channel].append(names);
}

void MainWindow::onNamesFinished(const QString& channel)
{
    QStringList entries = pendingNames.take(channel);
    // Names of a channel without a tab (closed meanwhile, or asked for by
    // hand) would route later QUIT and NICK lines into a tab of its own.
    if (!tabs.contains(channel))
        return;
    MemberList::sortByRank(entries);
    m_joinOrder.remove(channel);
    channelUsers.insert(channel, entries);
    if (currentTab == channel) {
        showMembers(entries);
        updateNickCompletionModel();
        updateOwnUserAppearance();
    }
    updateTopicEditButton(channel);
}

void MainWindow::onTopic(const QString& channel, const QString& topic)
{
    topics.insert(channel, topic);
    updateTopicLabel(channel);
}

void MainWindow::onTopicChanged(const QString& nick, const QString& channel, const QString& topic)
{
    onTopic(channel, topic);
    appendEventLine(EventLines::topicChanged(nick, channel, topic));
}

void MainWindow::onQuit(const QString& nick, const QString& reason)
{
    const QStringList channels = MemberList::channelsHolding(channelUsers, nick);
    for (const QString& channel : channels) {
        removeMember(channel, nick);
        appendEventLine(EventLines::quit(channel, nick, reason));
    }
    const QString privateTab = findPrivateChatTab(nick);
    if (!privateTab.isEmpty())
        appendEventLine(EventLines::quitPrivate(privateTab, reason));
}

void MainWindow::onKick(const QString& channel, const QString& kickedNick, const QString& kickerNick,
                        const QString& reason)
{
    appendEventLine(EventLines::kicked(channel, kickedNick, kickerNick, reason));
    removeMember(channel, kickedNick);
    if (kickedNick == irc->currentNick()) {
        dropMembers(channel);
        updateTopicEditButton(channel);
    }
}

void MainWindow::onWatchStatus(const QString& nick, bool online)
{
    const QString tab = findPrivateChatTab(nick);
    if (!tab.isEmpty())
        appendEventLine(EventLines::watchStatus(tab, online));
}

// The stored list and the widget each lose one entry.
bool MainWindow::removeMember(const QString& channel, const QString& nick)
{
    const auto users = channelUsers.find(channel);
    if (users == channelUsers.end())
        return false;
    const MemberList::Change removed = MemberList::removeNick(*users, nick);
    if (removed.index < 0)
        return false;
    if (currentTab == channel) {
        removeUserFromList(channel, removed.oldEntry);
        m_completion.removed(*completionModel(), removed.index, irc->currentNick());
        updateTopicEditButton(channel);
    }
    return true;
}

void MainWindow::dropMembers(const QString& channel)
{
    channelUsers.remove(channel);
    pendingNames.remove(channel);
    m_joinOrder.remove(channel);
    if (currentTab == channel) {
        showMembers(QStringList());
        updateNickCompletionModel();
    }
}
