#pragma once

#include <QString>
#include <QStringList>

// One server's settings. A server is keyed by its id (host "_" port)
// wherever the record is stored, so the record carries no address.
struct ServerConfig
{
    QString nickname;
    QString altNick;
    QString realName;
    QString authMethod = QStringLiteral("NickServ (/nickserv IDENTIFY)");
    QString password;
    QStringList autojoin;
    QString encoding = QStringLiteral("UTF-8 (Unicode)");
    bool ssl = false;
};
