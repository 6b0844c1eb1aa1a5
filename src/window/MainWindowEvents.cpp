// Channel and user events from the engine.
#include "MainWindow.h"

#include "IRCConnection.h"
#include "TabNames.h"

#include <QListWidget>

void MainWindow::onPrivmsg(const QString& from, const QString& target, const QString& text)
{
    const QString tab = target == irc->currentNick() ? from : target;
    appendMessageToTab(tab, text, from, false);
}

void MainWindow::onJoin(const QString& nick, const QString& channel)
{
    appendMessageToTab(channel, QStringLiteral("joined %1").arg(channel), nick, true);
    if (nick == irc->currentNick())
        updateTopicEditButton(channel);
}

void MainWindow::onPart(const QString& nick, const QString& channel, const QString& reason)
{
    if (nick == irc->currentNick() && !tabs.contains(channel))
        return;
    appendMessageToTab(channel, QStringLiteral("left %1 (%2)").arg(channel, reason), nick, true);
}

void MainWindow::onNick(const QString& oldNick, const QString& newNick)
{
    for (auto it = channelUsers.cbegin(); it != channelUsers.cend(); ++it) {
        for (const QString& entry : it.value()) {
            if (stripModePrefix(entry) == oldNick) {
                appendMessageToTab(it.key(), QStringLiteral("is now known as %1").arg(newNick), oldNick, true);
                break;
            }
        }
    }
}

void MainWindow::onNames(const QString& channel, const QStringList& names)
{
    pendingNames[channel].append(names);
}

void MainWindow::onNamesFinished(const QString& channel)
{
    channelUsers.insert(channel, pendingNames.take(channel));
    if (currentTab == channel) {
        userList->clear();
        userList->addItems(channelUsers.value(channel));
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

void MainWindow::onQuit(const QString& nick, const QString& reason)
{
    const QString line = QStringLiteral("quit (%1)").arg(reason);
    for (auto it = channelUsers.cbegin(); it != channelUsers.cend(); ++it) {
        for (const QString& entry : it.value()) {
            if (stripModePrefix(entry) == nick) {
                appendMessageToTab(it.key(), line, nick, true);
                break;
            }
        }
    }
    const QString privateTab = findPrivateChatTab(nick);
    if (!privateTab.isEmpty())
        appendMessageToTab(privateTab, line, privateTab, true);
}

void MainWindow::onKick(const QString& channel, const QString& kickedNick, const QString& kickerNick,
                        const QString& reason)
{
    appendMessageToTab(channel, QStringLiteral("was kicked by %1 (%2)").arg(kickerNick, reason), kickedNick, true);
}

void MainWindow::onWatchStatus(const QString& nick, bool online)
{
    const QString tab = findPrivateChatTab(nick);
    if (!tab.isEmpty())
        appendMessageToTab(tab, online ? QStringLiteral("is back online") : QStringLiteral("quit (WATCH)"), tab, true);
}
