/*
 * Turns engine events into the lines the tabs show, each function filling one EventLine with tab,
 * text and sender. Nothing is stored, and the functions do not depend on each other's order. The
 * text of an event line leaves out the nick it is about, which travels as the sender.
 */
#include "EventLines.h"

#include "ChatFormat.h"
#include "TabNames.h"

namespace EventLines {

EventLine message(const QString& from, const QString& target, const QString& text, const QString& ownNick)
{
    // A message addressed to the user's own nick is filed under its sender; otherwise the target
    // names the tab.
    return {TabNames::privateTab(target == ownNick ? from : target), text, from, false};
}

EventLine joined(const QString& nick, const QString& channel)
{
    return {channel, QStringLiteral("joined %1").arg(channel), nick};
}

EventLine left(const QString& nick, const QString& channel, const QString& reason)
{
    // Both values go into one arg() call, so a "%1" inside the reason is not taken for a
    // placeholder.
    return {channel, QStringLiteral("left %1 (%2)").arg(channel, reason), nick};
}

EventLine renamed(const QString& tab, const QString& oldNick, const QString& newNick, bool ownChange)
{
    return {tab, QStringLiteral("is now known as %1").arg(newNick), oldNick, true, ownChange};
}

EventLine quit(const QString& tab, const QString& nick, const QString& reason)
{
    return {tab, QStringLiteral("quit (%1)").arg(reason), nick};
}

EventLine kicked(const QString& channel, const QString& kickedNick, const QString& kickerNick,
                 const QString& reason)
{
    // The sender is the one who was kicked, and the kicker appears only in the text.
    return {channel, QStringLiteral("was kicked by %1 (%2)").arg(kickerNick, reason), kickedNick};
}

EventLine modeChanged(const QString& nick, const QString& channel, const QString& modes)
{
    return {channel, QStringLiteral("sets mode %1").arg(modes), nick};
}

EventLine topicChanged(const QString& nick, const QString& channel, const QString& topic)
{
    return {channel, QStringLiteral("changed the topic to %1").arg(topic), nick};
}

EventLine backOnline(const QString& privateTab)
{
    return {privateTab, QStringLiteral("is back online"), TabNames::peerOf(privateTab)};
}

EventLine quitPrivate(const QString& privateTab, const QString& reason)
{
    return quit(privateTab, TabNames::peerOf(privateTab), reason);
}

EventLine watchStatus(const QString& privateTab, bool online)
{
    // Going offline reads as "quit (WATCH)", through the same path as a real quit.
    return online ? backOnline(privateTab) : quitPrivate(privateTab, QStringLiteral("WATCH"));
}

EventLine notice(const QString& from, const QString& target, const QString& text, const QString& privateTab)
{
    const QString sender = noticeSender(from);
    // The channel test comes first, so a channel notice stays in its channel even when a private
    // tab with the sender is open.
    if (TabNames::isChannel(target))
        return {target, text, sender, false};
    if (!privateTab.isEmpty())
        return {privateTab, text, sender, false};
    return {TabNames::server(), QStringLiteral("%1 %2").arg(sender, text), sender, false};
}

} // namespace EventLines
