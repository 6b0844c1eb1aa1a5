#pragma once

#include <QLatin1String>
#include <QString>

// A tab's name decides its kind: "Server" and "List" are fixed, a name
// beginning with "#" is a channel, any other name a private conversation.
namespace TabNames {

inline QString server() { return QStringLiteral("Server"); }
inline QString list() { return QStringLiteral("List"); }

inline bool isChannel(const QString& name) { return name.startsWith(u'#'); }

inline bool isPrivate(const QString& name)
{
    return !isChannel(name) && name != QLatin1String("Server") && name != QLatin1String("List");
}

} // namespace TabNames
