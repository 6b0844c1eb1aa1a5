/*
 * Takes one server line from raw text to signals on the connection. PING and PONG at the start of
 * a line are dealt with at once; other lines are tokenized and dispatched by command to one
 * handler, which picks out its fields by position. In numeric replies position 0 is our own nick,
 * so the subject starts at 1. Handlers that want the closing text call liftTrailing() before they
 * read or count the parameters, since that call can move the last one into the trailing text. The
 * message holds views into a local string, so text is turned into QString before it leaves a
 * handler.
 */
#include "IRCParser.h"

#include "IRCConnection.h"
#include "IRCMessage.h"

#include <QStringList>

namespace {

using Handler = void (*)(IRCMessage &, IRCConnection *);

// Strips one colon at most, so "::1" becomes ":1"; an empty view comes back empty. The result
// still points into the caller's text.
QStringView withoutLeadingColon(QStringView s)
{
    return s.startsWith(u':') ? s.sliced(1) : s;
}

// ASCII digits only; QChar::isDigit() would also accept the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A user's text to a channel belongs to the channel; text to us belongs to
// the conversation with its sender.
QString conversationOf(QStringView target, const QString &sender)
{
    // With sender "bob", target "#chan" gives "#chan" and target "me" gives "bob".
    return target.startsWith(u'#') ? target.toString() : sender;
}

} // namespace

void IRCParser::parseLine(const QString &line, IRCConnection *connection)
{
    // Lines rarely carry white space at their ends; trimming costs a scan of each.
    const bool untrimmed = !line.isEmpty() && (line.front().isSpace() || line.back().isSpace());
    // The views in the message point into this string, so it has to live until dispatch() returns.
    const QString t = untrimmed ? line.trimmed() : line;
    if (t.isEmpty())
        return;

    // Only an unprefixed, upper-case PING matches here; a prefixed or lower-case one reaches
    // onPing() through the table. mid(5) steps over "PING ", so "PING :abc" is answered with "PONG
    // :abc", and a bare "PING" with an empty token.
    if (t.startsWith(QLatin1String("PING"))) {
        const QStringView token = withoutLeadingColon(QStringView(t).mid(5).trimmed());
        connection->sendRaw(QStringLiteral("PONG :").append(token));
        return;
    }
    // A prefixed PONG is dropped too, further on: dispatch() has no entry for it and it is no
    // numeric.
    if (t.startsWith(QLatin1String("PONG")))
        return;

    IRCMessage m = IRCMessage::tokenize(t);
    if (!m.valid)
        return;
    dispatch(m, t, connection);
}

// Picks one handler per line. Commands whose handler also needs the raw line are tested first,
// because the table's function type has no room for it. The table is then scanned in order and the
// first match ends the search.
void IRCParser::dispatch(IRCMessage &m, const QString &line, IRCConnection *c)
{
    struct Entry
    {
        QLatin1String command;
        Handler handler;
    };
    // Busiest first: a line looks its command up here, and a view cannot key a QHash.
    static const Entry handlers[] = {
        {QLatin1String("PRIVMSG"), &IRCParser::onPrivmsg},
        {QLatin1String("JOIN"), &IRCParser::onJoin},
        {QLatin1String("PART"), &IRCParser::onPart},
        {QLatin1String("QUIT"), &IRCParser::onQuit},
        {QLatin1String("353"), &IRCParser::onNames},
        {QLatin1String("322"), &IRCParser::onListChannel},
        {QLatin1String("NICK"), &IRCParser::onNick},
        {QLatin1String("KICK"), &IRCParser::onKick},
        {QLatin1String("PING"), &IRCParser::onPing},
        {QLatin1String("366"), &IRCParser::onNamesEnd},
        {QLatin1String("321"), &IRCParser::onListStart},
        {QLatin1String("323"), &IRCParser::onListEnd},
        {QLatin1String("332"), &IRCParser::onTopic},
        {QLatin1String("001"), &IRCParser::onWelcome},
        {QLatin1String("311"), &IRCParser::onWhoisUser},
        {QLatin1String("312"), &IRCParser::onWhoisServer},
        {QLatin1String("313"), &IRCParser::onWhoisOperator},
        {QLatin1String("317"), &IRCParser::onWhoisIdle},
        {QLatin1String("319"), &IRCParser::onWhoisChannels},
        {QLatin1String("318"), &IRCParser::onWhoisEnd},
        {QLatin1String("301"), &IRCParser::onAway},
        {QLatin1String("600"), &IRCParser::onWatch},
        {QLatin1String("601"), &IRCParser::onWatch},
        {QLatin1String("602"), &IRCParser::onWatch},
        {QLatin1String("604"), &IRCParser::onWatch},
        {QLatin1String("605"), &IRCParser::onWatch},
        {QLatin1String("606"), &IRCParser::onWatch},
        {QLatin1String("NOTICE"), &IRCParser::onNotice},
        {QLatin1String("TOPIC"), &IRCParser::onTopicChange},
        {QLatin1String("MODE"), &IRCParser::onMode},
    };

    if (m.command == QLatin1String("433")) {
        onNickInUse(m, line, c);
        return;
    }
    if (m.command == QLatin1String("005")) {
        onIsupport(m, line, c);
        return;
    }
    // These refusals share a handler that shows the line whether or not we are registered; 433 is
    // kept apart because during registration it leads to another nick instead.
    if (m.command == QLatin1String("432") || m.command == QLatin1String("436")
        || m.command == QLatin1String("437")) {
        onNickRefused(m, line, c);
        return;
    }
    for (const Entry &e : handlers) {
        if (m.command == e.command) {
            e.handler(m, c);
            return;
        }
    }
    // Numerics without a handler, such as 372, are still shown whole, prefix included; unknown
    // word commands are dropped silently.
    if (!m.command.isEmpty() && isDigit(m.command.at(0)))
        emit c->serverMessage(line);
}

// ":irc.example.net PING :token" — a prefixed PING still wants its PONG.
void IRCParser::onPing(IRCMessage &m, IRCConnection *c)
{
    // "PING token" without a colon leaves the token among the parameters; lifting from 0 makes
    // both spellings end up in the trailing text.
    m.liftTrailing(0);
    c->sendRaw(QStringLiteral("PONG :").append(m.trailing));
}

void IRCParser::onPrivmsg(IRCMessage &m, IRCConnection *c)
{
    // Parameter 0 is the target and the text sits at 1, so "PRIVMSG #chan hi" reads the same as
    // "PRIVMSG #chan :hi".
    m.liftTrailing(1);
    if (m.params.isEmpty() || m.trailing.isEmpty())
        return;
    const QString nick = m.nick.toString();
    emit c->privmsgReceived(nick, conversationOf(m.params.at(0), nick), m.trailing.toString());
}

void IRCParser::onJoin(IRCMessage &m, IRCConnection *c)
{
    // Servers send both "JOIN #chan" and "JOIN :#chan"; in the second form there are no parameters
    // and the channel is the trailing text.
    const QStringView channel = withoutLeadingColon(m.params.isEmpty() ? m.trailing : m.params.at(0));
    if (channel.isEmpty())
        return;
    const QString nick = m.nick.toString();
    const QString name = channel.toString();
    emit c->joinReceived(nick, name);
    // Our own join also requests the member list, after the join itself has been announced; the
    // answer comes back through onNames() and onNamesEnd().
    if (nick == c->currentNick())
        c->sendRaw(QStringLiteral("NAMES ") + name);
}

void IRCParser::onPart(IRCMessage &m, IRCConnection *c)
{
    // The parting reason sits after the channel; without one, the signal carries an empty reason.
    m.liftTrailing(1);
    emit c->partReceived(m.nick.toString(), m.param(0).toString(), m.trailing.toString());
}

void IRCParser::onQuit(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(0);
    emit c->quitReceived(m.nick.toString(), m.trailing.toString());
}

void IRCParser::onKick(IRCMessage &m, IRCConnection *c)
{
    // ":op!u@h KICK #chan bob :bye" is passed on as "#chan", "bob", "op", "bye": the one kicked
    // comes before the one who kicked.
    m.liftTrailing(2);
    emit c->kickReceived(m.param(0).toString(), m.param(1).toString(), m.nick.toString(),
                         m.trailing.toString());
}

void IRCParser::onNick(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(0);
    QStringView newNick = m.trailing.trimmed();
    if (newNick.isEmpty() && !m.params.isEmpty())
        newNick = m.params.at(0).trimmed();
    // The colon is looked for only at the very first character, so this has to follow the
    // trimming.
    newNick = withoutLeadingColon(newNick);
    if (newNick.isEmpty())
        return;
    emit c->nickChanged(m.nick.toString(), newNick.toString());
}

void IRCParser::onWelcome(IRCMessage &m, IRCConnection *c)
{
    // The server may have shortened the nick we asked for.
    if (!m.params.isEmpty() && !m.params.at(0).isEmpty())
        c->confirmNick(m.params.at(0).toString());
    emit c->serverMessage(QStringLiteral("Connected and registered."));
    // The flag is set before registered() is emitted, so a directly connected slot already finds
    // isRegistered() true and the confirmed nick in place. It also switches onNickInUse() from
    // trying another nick to reporting a refusal.
    c->setRegistered(true);
    emit c->registered();
}

// After registration a 433 answers the user's own NICK: the nick in use stays.
void IRCParser::onNickInUse(IRCMessage &m, const QString &line, IRCConnection *c)
{
    if (c->isRegistered())
        onNickRefused(m, line, c);
    else
        c->tryNextNick();
}

// ":srv 432 me b@d :Erroneous nickname" — shown as server text; once
// registered it also answers a NICK the user asked for.
void IRCParser::onNickRefused(IRCMessage &m, const QString &line, IRCConnection *c)
{
    emit c->serverMessage(line);
    // Parameter 0 is our present nick and 1 the refused one, "b@d" in the example above.
    if (c->isRegistered())
        emit c->nickChangeRefused(m.param(1).toString());
}

void IRCParser::onNames(IRCMessage &m, IRCConnection *c)
{
    // In ":srv 353 me = #chan :@alice +bob" the channel is parameter 2 and the names start at 3; a
    // single name may come without its colon.
    m.liftTrailing(3);
    if (m.params.size() < 3)
        return;
    // A NAMES burst is most of what a join receives: no list of views in between.
    QStringList names;
    // Spaces plus one is an upper bound on the names, so the list does not grow again while it is
    // filled.
    names.reserve(m.trailing.count(u' ') + 1);
    const QStringView all = m.trailing;
    qsizetype from = 0;
    // Empty stretches between spaces are skipped: "@alice  +bob " gives "@alice" and "+bob", with
    // the mode symbols left on. After the last name, `from` lands past the end and stops the loop.
    while (from < all.size()) {
        qsizetype space = all.indexOf(u' ', from);
        if (space < 0)
            space = all.size();
        if (space > from)
            names.append(all.sliced(from, space - from).toString());
        from = space + 1;
    }
    // A large channel's names come in several 353 lines, each giving its own signal; the list is
    // complete only at onNamesEnd().
    emit c->namesList(m.params.at(2).toString(), names);
}

void IRCParser::onNamesEnd(IRCMessage &m, IRCConnection *c)
{
    emit c->namesListFinished(m.param(1).toString());
}

void IRCParser::onListStart(IRCMessage &m, IRCConnection *c)
{
    // Begins the tally that onListChannel() adds to and onListEnd() reads, so it must come before
    // the first 322 is counted.
    c->resetListCounters();
    if (!m.prefix.isEmpty())
        c->setListServerName(m.prefix.toString());
    emit c->listStartReceived();
}

void IRCParser::onListChannel(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(3);
    if (m.params.size() < 3)
        return;
    bool ok = false;
    const qint64 users = m.params.at(2).toLongLong(&ok);
    // In "322 me #chan 42 :topic" 42 is added to the totals. A count that is no number adds 0
    // users, yet its text is still passed on unchanged below.
    c->addListChannel(ok ? users : 0);
    emit c->listChannelReceived(m.params.at(1).toString(), m.params.at(2).toString(),
                                m.trailing.toString());
}

void IRCParser::onListEnd(IRCMessage &, IRCConnection *c)
{
    // The totals go out before the end signal, so a listener that finishes its list on the latter
    // already has them.
    emit c->listInfoReceived(c->getListServerName(), c->getTotalListChannels(),
                             c->getTotalListUsers());
    emit c->listEndReceived();
}

void IRCParser::onTopic(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(2);
    emit c->topicReceived(m.param(1).toString(), m.trailing.toString());
}

void IRCParser::onWhoisUser(IRCMessage &m, IRCConnection *c)
{
    // In "311 me bob user host * :Real Name" the real name follows five parameters; the "*" at
    // index 4 is counted but not passed on.
    m.liftTrailing(5);
    if (m.params.size() < 5)
        return;
    emit c->whoisUserReceived(m.params.at(1).toString(), m.params.at(2).toString(),
                              m.params.at(3).toString(), m.trailing.toString());
}

void IRCParser::onWhoisServer(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(3);
    if (m.params.size() < 3)
        return;
    emit c->whoisServerReceived(m.params.at(1).toString(), m.params.at(2).toString(),
                                m.trailing.toString());
}

void IRCParser::onWhoisOperator(IRCMessage &m, IRCConnection *c)
{
    // The reply's arrival is the whole message, so its text is neither lifted nor read.
    if (m.params.size() < 2)
        return;
    emit c->whoisOperatorReceived(m.params.at(1).toString());
}

void IRCParser::onWhoisIdle(IRCMessage &m, IRCConnection *c)
{
    // "317 me bob 120 1700000000 :..." carries idle seconds at 2 and sign-on time at 3; a reply
    // without the sign-on time is ignored.
    if (m.params.size() < 4)
        return;
    bool ok = false;
    // Text that is no number, or one too large for an int, is reported as 0 seconds.
    const int idle = m.params.at(2).toInt(&ok);
    emit c->whoisIdleReceived(m.params.at(1).toString(), ok ? idle : 0,
                              m.params.at(3).toString());
}

void IRCParser::onWhoisChannels(IRCMessage &m, IRCConnection *c)
{
    // The channels stay one string, as in "@#a +#b", symbols included.
    m.liftTrailing(2);
    if (m.params.size() < 2)
        return;
    emit c->whoisChannelsReceived(m.params.at(1).toString(), m.trailing.toString());
}

void IRCParser::onWhoisEnd(IRCMessage &m, IRCConnection *c)
{
    // An end is reported even when the reply names nobody.
    if (m.params.size() >= 2) {
        const QString nick = m.params.at(1).toString();
        emit c->whoisEndReceived(nick, nick);
    } else {
        emit c->whoisEndReceived(QStringLiteral("Server"), QString());
    }
}

void IRCParser::onAway(IRCMessage &m, IRCConnection *c)
{
    // A server also sends 301 when we message someone who is away, so this signal can arrive
    // outside a WHOIS.
    m.liftTrailing(2);
    if (m.params.size() < 2)
        return;
    emit c->whoisAwayReceived(m.params.at(1).toString(), m.trailing.toString());
}

void IRCParser::onWatch(IRCMessage &m, IRCConnection *c)
{
    if (m.params.size() < 5)
        return;
    // The other numerics the table routes here report the nick as not online.
    const bool online = m.command == QLatin1String("600") || m.command == QLatin1String("604");
    emit c->watchStatus(m.params.at(1).toString(), online);
}

// ":NickServ!s@services NOTICE me :This nickname is registered". Only users'
// notices: a server's goes to the "Server" tab as a raw line.
void IRCParser::onNotice(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(1);
    // A server's name also fills `nick`, so it is the '!' in the prefix that tells a user from a
    // server.
    if (!m.prefix.contains(u'!') || m.nick.isEmpty() || m.params.isEmpty() || m.trailing.isEmpty())
        return;
    const QString nick = m.nick.toString();
    emit c->noticeReceived(nick, conversationOf(m.params.at(0), nick), m.trailing.toString());
}

// ":alice!u@h TOPIC #chan :new topic"; an empty text clears the topic.
void IRCParser::onTopicChange(IRCMessage &m, IRCConnection *c)
{
    m.liftTrailing(1);
    // The text is deliberately not among these checks, since an empty one is a valid change.
    if (m.nick.isEmpty() || m.params.isEmpty() || m.params.at(0).isEmpty())
        return;
    emit c->topicChanged(m.nick.toString(), m.params.at(0).toString(), m.trailing.toString());
}

// ":op!u@h MODE #chan +ov-v alice bob carol". The server's mode classes say
// which letters take which parameter. A user's own modes are no channel's.
void IRCParser::onMode(IRCMessage &m, IRCConnection *c)
{
    if (m.params.isEmpty() || !m.params.at(0).startsWith(u'#'))
        return;
    QStringList words;
    for (qsizetype i = 1; i < m.params.size(); ++i)
        words.append(m.params.at(i).toString());
    // The last mode parameter may carry a colon: "MODE #chan +o :alice" has to yield "+o" and
    // "alice", so the trailing text joins the other words.
    if (m.hasTrailing)
        words.append(m.trailing.toString());
    if (words.isEmpty() || words.constFirst().isEmpty())
        return;
    const QString modes = words.takeFirst();
    // parse() gets the letters apart from their parameters: "+ov-v" with alice, bob, carol means
    // +o alice, +v bob, -v carol. The letters are then put back in front for the readable text.
    // The classes used are those onIsupport() stored last.
    const QList<ModeChange> changes = c->channelModes().parse(modes, words);
    words.prepend(modes);
    emit c->channelModeChanged(m.nick.toString(), m.params.at(0).toString(), words.join(u' '), changes);
}

// ":srv 005 me PREFIX=(ov)@+ CHANMODES=b,k,l,imnpst :are supported by this
// server" is server text as before; the engine keeps what it says of modes.
void IRCParser::onIsupport(IRCMessage &m, const QString &line, IRCConnection *c)
{
    // Starts from the modes already known, because a server spreads its tokens over several 005
    // lines and each may hold only some of them.
    ChannelModes modes = c->channelModes();
    bool prefixRead = false;
    for (qsizetype i = 1; i < m.params.size(); ++i) {
        const QStringView token = m.params.at(i);
        // readPrefix() stands left of the || so that it runs even when an earlier token has set
        // the flag. The 7 and 10 are the lengths of "PREFIX=" and "CHANMODES=".
        if (token.startsWith(QLatin1String("PREFIX=")))
            prefixRead = modes.readPrefix(token.sliced(7)) || prefixRead;
        else if (token.startsWith(QLatin1String("CHANMODES=")))
            modes.readChannelModes(token.sliced(10));
    }
    // Stored before the signal, so a directly connected slot that asks the connection sees the new
    // modes.
    c->setChannelModes(modes);
    if (prefixRead)
        emit c->memberPrefixesReceived(modes.prefixLetters(), modes.prefixSymbols());
    emit c->serverMessage(line);
}
