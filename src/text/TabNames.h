#pragma once

#include <QLatin1String>
#include <QString>

// A tab's name decides its kind: "Server" and "List" are fixed, a name
// beginning with "#" is a channel, any other name a private conversation.
namespace TabNames {

inline QString server() { return QStringLiteral("Server"); }
inline QString list() { return QStringLiteral("List"); }

inline bool isChannel(const QString& name) { return name.startsWith(u'#'); }

// A channel name as typed, "#" put in front when missing.
inline QString withHash(const QString& name)
{
    return isChannel(name) ? name : u'#' + name;
}

// A name that a JOIN line carries as one channel: a server's listing may hold
// a name with a blank or a comma, which would join (or leave) other channels.
inline bool isJoinableChannel(const QString& name)
{
    if (!isChannel(name) || name.size() < 2)
        return false;
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c == u',' || c == QChar(0x7F))
            return false;
    }
    return true;
}

inline bool isPrivate(const QString& name)
{
    return !isChannel(name) && name != QLatin1String("Server") && name != QLatin1String("List");
}

// "Server" and "List" are valid nicks too. The conversation with such a peer
// is keyed by the nick and a suffix no nick can hold (it has a blank), so the
// fixed tabs keep their names; its label and its peer nick stay the nick.
inline QLatin1String peerSuffix() { return QLatin1String(" (private)"); }

// The name of the private tab that talks to `nick`; a channel name stays as it is.
inline QString privateTab(const QString& nick)
{
    if (nick == QLatin1String("Server") || nick == QLatin1String("List"))
        return nick + peerSuffix();
    return nick;
}

// The nick a private tab talks to, which is also what its label shows; every
// other name is returned as it is.
inline QString peerOf(const QString& tab)
{
    if (!tab.endsWith(peerSuffix()))
        return tab;
    const QString nick = tab.chopped(peerSuffix().size());
    return privateTab(nick) == tab ? nick : tab;
}

} // namespace TabNames
