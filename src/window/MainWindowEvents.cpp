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

    showMemberChange(channel, channelUsers.add(channel, nick));

    const QString privateTab = findPrivateChatTab(nick);
    if (!privateTab.isEmpty())
        appendEventLine(EventLines::backOnline(privateTab));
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
    const QStringList channels = channelUsers.channelsHolding(oldNick);
    for (const QString& channel : channels) {
        const MemberLists::Change renamed = channelUsers.rename(channel, oldNick, newNick);
        appendEventLine(EventLines::renamed(channel, oldNick, newNick, ownChange));
        showMemberChange(channel, renamed);
        if (ownChange && currentTab == channel) {
            updateTopicEditButton(channel);
            // The own entry may have moved with its new nick: it takes the away look again.
            updateOwnUserAppearance();
        }
    }
    if (ownChange)
        followOwnNickInCompletion();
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
    channelUsers.insert(channel, entries);
    if (currentTab == channel)
        showCurrentMembers();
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
    const QStringList channels = channelUsers.channelsHolding(nick);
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

// Ranks change as the MODE says; a channel whose tab is closed has been
// left, and its MODE opens nothing.
void MainWindow::onChannelMode(const QString& nick, const QString& channel, const QString& modes,
                               const QList<ModeChange>& changes)
{
    if (!tabs.contains(channel))
        return;
    const QString own = irc->currentNick();
    bool ownRank = false;
    for (const ModeChange& change : changes) {
        if (change.prefix.isNull() || change.param.isEmpty())
            continue;
        showMemberChange(channel, channelUsers.setPrefix(channel, change.param, change.prefix, change.set));
        ownRank = ownRank || change.param == own;
    }
    if (ownRank) {
        updateTopicEditButton(channel);
        if (currentTab == channel)
            updateOwnUserAppearance();
    }
    appendEventLine(EventLines::modeChanged(nick, channel, modes));
}

// The server's own symbols rank the lists from now on.
void MainWindow::onMemberPrefixes(const QString&, const QString& symbols)
{
    channelUsers.setPrefixSymbols(symbols);
    if (channelUsers.contains(currentTab))
        showCurrentMembers();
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
    const MemberLists::Change removed = channelUsers.remove(channel, nick);
    if (removed.removedAt < 0)
        return false;
    if (currentTab == channel) {
        showMemberChange(channel, removed);
        updateTopicEditButton(channel);
    }
    return true;
}

void MainWindow::dropMembers(const QString& channel)
{
    channelUsers.remove(channel);
    pendingNames.remove(channel);
    if (currentTab == channel) {
        showMembers(QStringList());
        updateNickCompletionModel();
    }
}
