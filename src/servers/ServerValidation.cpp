/*
 * Screens text character by character and returns a message for the first broken rule. Hosts and
 * both nicknames share hasSpaceOrControl, the real name has a looser rule, and checkRecord chains
 * the three name checks. Empty text passes every check, so a required value must be tested
 * elsewhere.
 */
#include "ServerValidation.h"

#include "ServerConfig.h"

namespace ServerValidation {

namespace {

// Covers U+0000 to U+001F and U+007F to U+009F; invisible format characters such as U+200B fall in
// another category and pass.
bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

bool hasSpaceOrControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace() || isControl(c))
            return true;
    }
    return false;
}

} // namespace

bool isStorableHost(const QString& host)
{
    return !hasSpaceOrControl(host) && !host.contains(QLatin1Char('/')) && !host.contains(QLatin1Char('\\'));
}

QString checkHost(const QString& host)
{
    if (isStorableHost(host))
        return QString();
    return QStringLiteral("The server address must not contain spaces, control characters, \"/\" or \"\\\".");
}

QString checkNickname(const QString& nick)
{
    if (!hasSpaceOrControl(nick))
        return QString();
    return QStringLiteral("The nickname must not contain spaces or control characters.");
}

QString checkAltNick(const QString& nick)
{
    if (!hasSpaceOrControl(nick))
        return QString();
    return QStringLiteral("The alternative nickname must not contain spaces or control characters.");
}

QString checkRealName(const QString& realName)
{
    // Tabs and other control characters are allowed here, unlike in a nickname.
    if (!realName.contains(QLatin1Char('\r')) && !realName.contains(QLatin1Char('\n'))
        && !realName.contains(QChar(0)))
        return QString();
    return QStringLiteral("The real name must not contain line breaks or NUL characters.");
}

QString checkRecord(const ServerConfig& config)
{
    // A later check runs only while error is empty, so a bad nickname hides a bad alternative one.
    QString error = checkNickname(config.nickname);
    if (error.isEmpty())
        error = checkAltNick(config.altNick);
    if (error.isEmpty())
        error = checkRealName(config.realName);
    return error;
}

} // namespace ServerValidation
