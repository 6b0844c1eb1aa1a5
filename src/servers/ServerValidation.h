#pragma once

#include <QString>

struct ServerConfig;

// Checks of what the user types (or a settings file holds) before it reaches
// the wire or names a settings group. Each returns the message to show, or
// an empty string when the value is acceptable.
namespace ServerValidation {

// White space or control characters would break the line; "/" and "\"
// would nest or collide settings groups.
QString checkHost(const QString& host);
// The nickname and alternative nickname travel as one NICK parameter.
QString checkNickname(const QString& nick);
QString checkAltNick(const QString& nick);
// The real name is the USER line's trailing text: only line breaks and NUL
// could end the line early.
QString checkRealName(const QString& realName);
// The record a connection is made with: nickname, alternative nickname and
// real name (the channel list is filtered, not refused).
QString checkRecord(const ServerConfig& config);

bool isStorableHost(const QString& host);

} // namespace ServerValidation
