#pragma once

#include <QString>

// The line an engine event prints: where, what, about whom, and whether it
// is an event line (drawn grey) or a message. The window decides which tabs
// hear of an event; these say what each of them shows.
struct EventLine
{
    QString tab;
    QString text;
    QString sender;
    bool isEvent = true;
    // The user's own doing, told under a nick that need not be the user's any
    // more (a nick change names the old one): it calls for no attention.
    bool ownEvent = false;

    bool operator==(const EventLine& o) const
    {
        return tab == o.tab && text == o.text && sender == o.sender && isEvent == o.isEvent
               && ownEvent == o.ownEvent;
    }
};

namespace EventLines {

// A channel message lands in the channel's tab, a private one in the sender's.
EventLine message(const QString& from, const QString& target, const QString& text, const QString& ownNick);
EventLine joined(const QString& nick, const QString& channel);
EventLine left(const QString& nick, const QString& channel, const QString& reason);
// ownChange: the user's own nick changed, told under the old nick.
EventLine renamed(const QString& tab, const QString& oldNick, const QString& newNick, bool ownChange = false);
EventLine quit(const QString& tab, const QString& nick, const QString& reason);
EventLine kicked(const QString& channel, const QString& kickedNick, const QString& kickerNick,
                 const QString& reason);
// `modes` as the server sent them: "+o alice", "+b bob!*@*".
EventLine modeChanged(const QString& nick, const QString& channel, const QString& modes);
EventLine topicChanged(const QString& nick, const QString& channel, const QString& topic);

// Lines in a private tab on behalf of its peer carry the nick the tab shows.
EventLine backOnline(const QString& privateTab);
EventLine quitPrivate(const QString& privateTab, const QString& reason);
EventLine watchStatus(const QString& privateTab, bool online);

// A notice: in the channel's tab for a channel notice; otherwise in the
// sender's private tab when one is open (`privateTab`), else in "Server".
// The sender shows as "-nick-"; "Server" has no nick column, so there it
// leads the text.
EventLine notice(const QString& from, const QString& target, const QString& text, const QString& privateTab);

} // namespace EventLines
