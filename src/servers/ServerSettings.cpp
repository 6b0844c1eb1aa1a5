/*
 * Maps a ServerConfig to and from one server's QSettings group, while its password goes to
 * ServerPasswordStore. readGroup and writeGroup both open the group and run migrateLegacyPassword
 * inside it, which may wait on the credential store; readAutojoin reads one key and skips that
 * step. Keys are relative to the current group, so callers must have no group open.
 */
#include "ServerSettings.h"

#include "ServerCatalogue.h"
#include "ServerConfig.h"
#include "ServerPasswordStore.h"

#include <QSettings>

namespace ServerSettings {

namespace {

const QString passwordKey = QStringLiteral("password");
const QString autojoinKey = QStringLiteral("autojoin");

// Inside the group. Returns the legacy value (null when there is none).
QString migrateLegacyPassword(QSettings& settings, const QString& id)
{
    if (!settings.contains(passwordKey))
        return QString();
    const QString legacy = settings.value(passwordKey).toString();
    // The clear-text key goes only after the store has accepted the secret, so a failed move is
    // tried again on the next read or write. An empty value is dropped without a store call.
    if (legacy.isEmpty() || ServerPasswordStore::setPassword(id, legacy))
        settings.remove(passwordKey);
    return legacy;
}

} // namespace

QString groupKey(const QString& id)
{
    return QStringLiteral("servers/") + id;
}

ServerConfig readGroup(QSettings& settings, const QString& id, bool* passwordKnown)
{
    const ServerConfig defaults;
    ServerConfig config;
    settings.beginGroup(groupKey(id));
    config.nickname = settings.value(QStringLiteral("nickname")).toString();
    config.altNick = settings.value(QStringLiteral("altnick")).toString();
    config.realName = settings.value(QStringLiteral("realname")).toString();
    config.authMethod = settings.value(QStringLiteral("authmethod"), defaults.authMethod).toString();
    config.autojoin = settings.value(autojoinKey).toStringList();
    config.encoding = settings.value(QStringLiteral("encoding"), defaults.encoding).toString();
    config.ssl = settings.value(QStringLiteral("ssl"), false).toBool();
    const QString legacy = migrateLegacyPassword(settings, id);
    settings.endGroup();

    const bool known = !legacy.isEmpty();
    if (known)
        config.password = legacy;
    if (passwordKnown)
        *passwordKnown = known;
    return config;
}

QStringList readAutojoin(QSettings& settings, const QString& id)
{
    return settings.value(groupKey(id) + u'/' + autojoinKey).toStringList();
}

bool writeGroup(QSettings& settings, const QString& id, const ServerConfig& config)
{
    settings.beginGroup(groupKey(id));
    settings.setValue(QStringLiteral("nickname"), config.nickname);
    settings.setValue(QStringLiteral("altnick"), config.altNick);
    settings.setValue(QStringLiteral("realname"), config.realName);
    settings.setValue(QStringLiteral("authmethod"), config.authMethod);
    settings.setValue(autojoinKey, config.autojoin);
    settings.setValue(QStringLiteral("encoding"), config.encoding);
    settings.setValue(QStringLiteral("ssl"), config.ssl);
    // A record built without reading this group knows no password: one just
    // moved out of a legacy key is kept, not deleted again as "none".
    const QString legacy = migrateLegacyPassword(settings, id);
    // With a legacy "abc" and an empty config.password, a successful move has just stored "abc"
    // and marked it Present. Passing on the empty string would delete it, so "abc" is written
    // again.
    const QString password = config.password.isEmpty() ? legacy : config.password;
    // With no password at all this is false for an entry the run has not seen, although the other
    // fields are written.
    const bool kept = ServerPasswordStore::setPassword(id, password);
    const QString address = ServerCatalogue::addressForGroup(id);
    // A null address leaves any stored one in place.
    if (!address.isNull())
        settings.setValue(QStringLiteral("address"), address);
    settings.endGroup();
    return kept;
}

void removeGroup(QSettings& settings, const QString& id)
{
    settings.remove(groupKey(id));
    // An Unreadable entry stays in the store.
    ServerPasswordStore::removePassword(id);
}

} // namespace ServerSettings
