/*
 * Checks the connect form and merges it with a server's record, in two opposite directions. For
 * writing back, the form wins and the record supplies what the form lacks; for connecting, the
 * record wins and the form fills its gaps.
 */
#include "ConnectRequest.h"

#include "ServerCatalogue.h"
#include "ServerConfig.h"
#include "ServerValidation.h"

namespace ConnectRequest {

QString checkForm(const ConnectForm& form)
{
    if (form.host.isEmpty() || form.nickname.isEmpty())
        return QStringLiteral("Server and nickname are required!");
    if (form.port < 1 || form.port > 65535)
        return QStringLiteral("Port must be between 1 and 65535");
    // The first failed check supplies the message; an empty string means the form passed.
    QString error = ServerValidation::checkHost(form.host);
    if (error.isEmpty())
        error = ServerValidation::checkNickname(form.nickname);
    if (error.isEmpty())
        error = ServerValidation::checkRealName(form.realName);
    return error;
}

ServerConfig writeBackRecord(const ConnectForm& form, const ServerConfig* stored)
{
    ServerConfig config;
    config.nickname = form.nickname;
    config.realName = form.realName;
    config.autojoin = ServerCatalogue::channelList(form.channels);
    config.ssl = form.ssl;
    // Without a stored record these fields keep the ServerConfig defaults.
    if (stored) {
        config.altNick = stored->altNick;
        config.authMethod = stored->authMethod;
        config.password = stored->password;
        config.encoding = stored->encoding;
    }
    return config;
}

ServerConfig connectionRecord(const ConnectForm& form, const ServerConfig* base)
{
    ServerConfig config = base ? *base : ServerConfig();
    const ServerConfig defaults;
    // Filtering comes before the emptiness test below, so a list with no usable channel falls back
    // to the form's.
    config.autojoin = ServerCatalogue::usableChannels(config.autojoin);
    if (config.nickname.isEmpty())
        config.nickname = form.nickname;
    if (config.realName.isEmpty())
        config.realName = form.realName;
    if (config.autojoin.isEmpty())
        config.autojoin = ServerCatalogue::channelList(form.channels);
    if (config.encoding.isEmpty())
        config.encoding = defaults.encoding;
    if (config.authMethod.isEmpty())
        config.authMethod = defaults.authMethod;
    // A false here cannot be told from "not set", so either side can turn SSL on.
    if (!config.ssl)
        config.ssl = form.ssl;
    return config;
}

} // namespace ConnectRequest
