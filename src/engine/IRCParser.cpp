#include "IRCParser.h"

#include "IRCConnection.h"
#include "IRCMessage.h"

#include <QHash>

namespace {

using Handler = void (*)(IRCMessage &, IRCConnection *);

QString withoutLeadingColon(QString s)
{
    if (s.startsWith(u':'))
        s.remove(0, 1);
    return s;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

void IRCParser::parseLine(const QString &line, IRCConnection *connection)
{
    const QString t = line.trimmed();
    if (t.isEmpty())
        return;

    if (t.startsWith(QLatin1String("PING"))) {
        const QString token = withoutLeadingColon(t.mid(5).trimmed());
        connection->sendRaw(QStringLiteral("PONG :") + token);
        return;
    }
    if (t.startsWith(QLatin1String("PONG")))
        return;

    IRCMessage m = IRCMessage::tokenize(t);
    if (!m.valid)
        return;
    dispatch(m, t, connection);
}

void IRCParser::dispatch(IRCMessage &m, const QString &line, IRCConnection *c)
{
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("PING"), &IRCParser::onPing},
        {QStringLiteral("PRIVMSG"), &IRCParser::onPrivmsg},
        {QStringLiteral("JOIN"), &IRCParser::onJoin},
        {QStringLiteral("PART"), &IRCParser::onPart},
        {QStringLiteral("QUIT"), &IRCParser::onQuit},
        {QStringLiteral("KICK"), &IRCParser::onKick},
        {QStringLiteral("NICK"), &IRCParser::onNick},
        {QStringLiteral("353"), &IRCParser::onNames},
        {QStringLiteral("366"), &IRCParser::onNamesEnd},
        {QStringLiteral("321"), &IRCParser::onListStart},
        {QStringLiteral("322"), &IRCParser::onListChannel},
        {QStringLiteral("323"), &IRCParser::onListEnd},
        {QStringLiteral("332"), &IRCParser::onTopic},
        {QStringLiteral("001"), &IRCParser::onWelcome},
        {QStringLiteral("311"), &IRCParser::onWhoisUser},
        {QStringLiteral("312"), &IRCParser::onWhoisServer},
        {QStringLiteral("313"), &IRCParser::onWhoisOperator},
        {QStringLiteral("317"), &IRCParser::onWhoisIdle},
        {QStringLiteral("319"), &IRCParser::onWhoisChannels},
        {QStringLiteral("318"), &IRCParser::onWhoisEnd},
        {QStringLiteral("301"), &IRCParser::onAway},
        {QStringLiteral("600"), &IRCParser::onWatch},
        {QStringLiteral("601"), &IRCParser::onWatch},
        {QStringLiteral("602"), &IRCParser::onWatch},
        {QStringLiteral("604"), &IRCParser::onWatch},
        {QStringLiteral("605"), &IRCParser::onWatch},
        {QStringLiteral("606"), &IRCParser::onWatch},
    };

    if (m.command == QLatin1String("433")) {
        onNickInUse(m, line, c);
        return;
    }
    if (const Handler h = handlers.value(m.command, nullptr)) {
        h(m, c);
        return;
    }
    if (!m.command.isEmpty() && isDigit(m.command.at(0)))
        emit c->serverMessage(line);
}

// ":irc.example.net PING :token" — a prefixed PING still wants its PONG.
void IRCParser::onPing(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(0);
    c->sendRaw(QStringLiteral("PONG :") + m.trailing);
}

void IRCParser::onPrivmsg(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(1);
    if (m.params.isEmpty() || m.trailing.isEmpty())
        return;
    const QString &target = m.params.at(0);
    if (target.startsWith(u'#'))
        emit c->privmsgReceived(m.nick, target, m.trailing);
    else
        emit c->privmsgReceived(m.nick, m.nick, m.trailing);
}

void IRCParser::onJoin(IRCMessage &m, IRCConnection *c)
{
    const QString channel = withoutLeadingColon(m.params.isEmpty() ? m.trailing : m.params.at(0));
    if (channel.isEmpty())
        return;
    emit c->joinReceived(m.nick, channel);
    if (m.nick == c->currentNick())
        c->sendRaw(QStringLiteral("NAMES ") + channel);
}

void IRCParser::onPart(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(1);
    emit c->partReceived(m.nick, m.param(0), m.trailing);
}

void IRCParser::onQuit(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(0);
    emit c->quitReceived(m.nick, m.trailing);
}

void IRCParser::onKick(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(2);
    emit c->kickReceived(m.param(0), m.param(1), m.nick, m.trailing);
}

void IRCParser::onNick(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(0);
    QString newNick = m.trailing.trimmed();
    if (newNick.isEmpty() && !m.params.isEmpty())
        newNick = m.params.at(0).trimmed();
    newNick = withoutLeadingColon(newNick);
    if (newNick.isEmpty())
        return;
    emit c->nickChanged(m.nick, newNick);
}

void IRCParser::onWelcome(IRCMessage &m, IRCConnection *c)
{
    // The server may have shortened the nick we asked for.
    if (!m.params.isEmpty() && !m.params.at(0).isEmpty())
        c->confirmNick(m.params.at(0));
    emit c->serverMessage(QStringLiteral("Connected and registered."));
    c->setRegistered(true);
    emit c->registered();
}

// After registration a 433 answers the user's own NICK: the nick in use stays.
void IRCParser::onNickInUse(IRCMessage &, const QString &line, IRCConnection *c)
{
    if (c->isRegistered())
        emit c->serverMessage(line);
    else
        c->tryNextNick();
}

void IRCParser::onNames(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(3);
    if (m.params.size() < 3)
        return;
    emit c->namesList(m.params.at(2), m.trailing.split(u' ', Qt::SkipEmptyParts));
}

void IRCParser::onNamesEnd(IRCMessage &m, IRCConnection *c)
{
    emit c->namesListFinished(m.param(1));
}

void IRCParser::onListStart(IRCMessage &m, IRCConnection *c)
{
    c->resetListCounters();
    if (!m.prefix.isEmpty())
        c->setListServerName(m.prefix);
    emit c->listStartReceived();
}

void IRCParser::onListChannel(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(3);
    if (m.params.size() < 3)
        return;
    bool ok = false;
    const qint64 users = m.params.at(2).toLongLong(&ok);
    c->addListChannel(ok ? users : 0);
    emit c->listChannelReceived(m.params.at(1), m.params.at(2), m.trailing);
}

void IRCParser::onListEnd(IRCMessage &, IRCConnection *c)
{
    emit c->listInfoReceived(c->getListServerName(), c->getTotalListChannels(),
                             c->getTotalListUsers());
    emit c->listEndReceived();
}

void IRCParser::onTopic(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(2);
    emit c->topicReceived(m.param(1), m.trailing);
}

void IRCParser::onWhoisUser(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(5);
    if (m.params.size() < 5)
        return;
    emit c->whoisUserReceived(m.params.at(1), m.params.at(2), m.params.at(3), m.trailing);
}

void IRCParser::onWhoisServer(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(3);
    if (m.params.size() < 3)
        return;
    emit c->whoisServerReceived(m.params.at(1), m.params.at(2), m.trailing);
}

void IRCParser::onWhoisOperator(IRCMessage &m, IRCConnection *c)
{
    if (m.params.size() < 2)
        return;
    emit c->whoisOperatorReceived(m.params.at(1));
}

void IRCParser::onWhoisIdle(IRCMessage &m, IRCConnection *c)
{
    if (m.params.size() < 4)
        return;
    bool ok = false;
    const int idle = m.params.at(2).toInt(&ok);
    emit c->whoisIdleReceived(m.params.at(1), ok ? idle : 0, m.params.at(3));
}

void IRCParser::onWhoisChannels(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(2);
    if (m.params.size() < 2)
        return;
    emit c->whoisChannelsReceived(m.params.at(1), m.trailing);
}

void IRCParser::onWhoisEnd(IRCMessage &m, IRCConnection *c)
{
    if (m.params.size() >= 2)
        emit c->whoisEndReceived(m.params.at(1), m.params.at(1));
    else
        emit c->whoisEndReceived(QStringLiteral("Server"), QString());
}

void IRCParser::onAway(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(2);
    if (m.params.size() < 2)
        return;
    emit c->whoisAwayReceived(m.params.at(1), m.trailing);
}

void IRCParser::onWatch(IRCMessage &m, IRCConnection *c)
{
    if (m.params.size() < 5)
        return;
    const bool online = m.command == QLatin1String("600") || m.command == QLatin1String("604");
    emit c->watchStatus(m.params.at(1), online);
}
