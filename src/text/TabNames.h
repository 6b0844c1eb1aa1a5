#pragma once

#include <QLatin1String>
#include <QString>

// A tab's name decides its kind: "Server" and "List" are fixed, a name
// beginning with "#" is a channel, any other name a private conversation.
namespace TabNames {

inline QString server() { return QStringLiteral("Server"); }
inline QString list() { return QStringLiteral("List"); }

inline bool isChannel(const QString& name) { return name.startsWith(u'#'); }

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

} // namespace TabNames
