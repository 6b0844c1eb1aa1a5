/*
 * Converts between the forms a server's name takes here: "host:port" addresses, "host_port" ids
 * and list rows that may carry the favourite mark. The functions keep no changing state; they take
 * texts and return new ones, so callers store the results themselves. Ids are built by serverId,
 * which idFromAddress reaches once splitAddress has accepted the text. Channel names from a form
 * run through channelList into usableChannels.
 */
#include "ServerCatalogue.h"

#include <QRegularExpression>

namespace ServerCatalogue {

namespace {

// Splits at every ":" with empty parts kept; true only for exactly two parts.
bool splitAddress(const QString& address, QString* host, int* port)
{
    // A text without exactly one ":" is refused before the outputs are touched, so "::1:6667"
    // (four parts) fails, while "irc.example.org:" passes with port 0.
    const QStringList parts = address.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    *host = parts.at(0);
    *port = parts.at(1).toInt(); // not a number: 0
    return true;
}

} // namespace

const QString& favoritePrefix()
{
    // A function-local static keeps the returned reference valid between calls, so callers may
    // hold it without copying.
    static const QString prefix = QStringLiteral("\u2605 ");
    return prefix;
}

QString defaultHost()
{
    return QStringLiteral("irc.libera.chat");
}

QString defaultAddress()
{
    return defaultHost() + QLatin1String(":6667");
}

QStringList defaultServers()
{
    return {
        QStringLiteral("irc.libera.chat:6667"),
        QStringLiteral("irc.oftc.net:6667"),
        QStringLiteral("irc.efnet.org:6667"),
        QStringLiteral("irc.undernet.org:6667"),
        QStringLiteral("irc.quakenet.org:6667"),
        QStringLiteral("irc.rizon.net:6667"),
        QStringLiteral("irc.dal.net:6667"),
        QStringLiteral("open.ircnet.net:6667"),
        QStringLiteral("irc.gamesurge.net:6667"),
        QStringLiteral("irc.snoonet.org:6667"),
        QStringLiteral("irc.esper.net:6667"),
        QStringLiteral("irc.hackint.org:6667"),
        QStringLiteral("irc.geekshed.net:6667"),
        QStringLiteral("irc.swiftirc.net:6667"),
        QStringLiteral("irc.irc-hispano.org:6667"),
        QStringLiteral("irc.abjects.net:6667"),
        QStringLiteral("irc.afternet.org:6667"),
        QStringLiteral("irc.chatspike.net:6667"),
        QStringLiteral("irc.coldfront.net:6667"),
        QStringLiteral("irc.darkmyst.org:6667"),
        QStringLiteral("irc.europnet.org:6667"),
        QStringLiteral("irc.freenode.net:6667"),
        QStringLiteral("irc.furnet.org:6667"),
        QStringLiteral("irc.irchighway.net:6667"),
        QStringLiteral("irc.ircnow.org:6667"),
        QStringLiteral("irc.irc4fun.net:6667"),
        QStringLiteral("irc.ircstorm.net:6667"),
        QStringLiteral("irc.kampungchat.org:6667"),
        QStringLiteral("irc.link-net.org:6667"),
        QStringLiteral("irc.newnet.net:6667"),
        QStringLiteral("irc.p2p-network.net:6667"),
        QStringLiteral("irc.ptnet.org:6667"),
        QStringLiteral("irc.scarynet.org:6667"),
        QStringLiteral("irc.sorcery.net:6667"),
        QStringLiteral("irc.spotchat.org:6667"),
        QStringLiteral("irc.synirc.net:6667"),
        QStringLiteral("irc.techtronix.net:6667"),
        QStringLiteral("irc.tilde.chat:6667"),
        QStringLiteral("irc.twistednet.org:6667"),
        QStringLiteral("irc.2600.net:6667"),
        QStringLiteral("irc.azzurra.org:6667"),
        QStringLiteral("irc.canternet.org:6667"),
        QStringLiteral("irc.darkscience.net:6667"),
        QStringLiteral("irc.dejatoons.net:6667"),
        QStringLiteral("irc.foonetic.net:6667"),
        QStringLiteral("irc.gimp.org:6667"),
        QStringLiteral("irc.perl.org:6667"),
        QStringLiteral("irc.slashnet.org:6667"),
        QStringLiteral("irc.smurfnet.ch:6667"),
        QStringLiteral("irc.w3.org:6667"),
        QStringLiteral("irc.xertion.org:6667"),
        QStringLiteral("irc.zandronum.com:6667"),
        QStringLiteral("irc.rusnet.org.ru:6667"),
        QStringLiteral("irc.simosnap.org:6667"),
        QStringLiteral("irc.chathispano.com:6667"),
        QStringLiteral("irc.brasirc.com.br:6667"),
        QStringLiteral("irc.rezosup.org:6667"),
        QStringLiteral("irc.pirc.pl:6667"),
        QStringLiteral("irc.nightstar.net:6667"),
        QStringLiteral("irc.epiknet.org:6667"),
        QStringLiteral("irc.galaxynet.org:6667"),
        QStringLiteral("irc.beyondirc.net:6667"),
        QStringLiteral("irc.librairc.net:6667"),
        QStringLiteral("irc.kiwiirc.com:6667"),
        QStringLiteral("irc.unrealircd.org:6667"),
        QStringLiteral("irc.ergo.chat:6667"),
        QStringLiteral("irc.root-me.org:6667"),
        QStringLiteral("irc.chatzona.org:6667"),
        QStringLiteral("irc.serenity-irc.net:6667"),
        QStringLiteral("irc.stormbit.net:6667"),
        QStringLiteral("irc.chat4all.org:6660"),
        QStringLiteral("irc.mibbit.net:7000"),
    };
}

QString serverId(const QString& host, int port)
{
    return host + QLatin1Char('_') + QString::number(port);
}

QString idFromAddress(const QString& address)
{
    QString host;
    int port = 0;
    if (!splitAddress(address, &host, &port))
        return QString();
    return serverId(host, port);
}

bool isDefaultServer(const QString& id)
{
    const QStringList defaults = defaultServers();
    for (const QString& address : defaults) {
        const QString candidate = idFromAddress(address);
        // A null QString compares equal to an empty one, so without the null test a malformed
        // built-in address would make an empty id count as a default server.
        if (!candidate.isNull() && candidate == id)
            return true;
    }
    return false;
}

QString addressForGroup(const QString& id)
{
    // "irc.example.org_6667" gives two parts and becomes "irc.example.org:6667"; "my_host_6667"
    // gives three and yields an empty result.
    const QStringList parts = id.split(QLatin1Char('_'));
    if (parts.size() != 2)
        return QString();
    return parts.at(0) + QLatin1Char(':') + parts.at(1);
}

QString addressFromId(const QString& id)
{
    // replace() edits in place, hence the copy of the const argument. With more than one
    // underscore, "my_host_6667" turns into "my:host:6667", which splitAddress would not accept.
    QString address = id;
    return address.replace(QLatin1Char('_'), QLatin1Char(':'));
}

QString cleanAddress(const QString& text)
{
    if (text.startsWith(favoritePrefix()))
        return text.mid(favoritePrefix().size());
    return text;
}

bool isMarked(const QString& text)
{
    return text.startsWith(favoritePrefix());
}

bool serverOrderLess(const QString& a, const QString& b)
{
    const bool markedA = isMarked(a);
    const bool markedB = isMarked(b);
    // When just one of the two is marked, markedA alone gives the answer: true puts `a` first,
    // false puts `b` first. With equal marks the addresses decide, and for two that differ only in
    // letter case neither is less than the other.
    if (markedA != markedB)
        return markedA;
    return QString::compare(cleanAddress(a), cleanAddress(b), Qt::CaseInsensitive) < 0;
}

QStringList addToHistory(QStringList history, const QString& entry)
{
    // Old copies go first, so a known entry moves to the newest place instead of being stored
    // twice: adding "a" to [a, b] gives [b, a].
    history.removeAll(entry);
    history.append(entry);
    // A loop rather than a single removal also cuts down a list that arrived longer than the
    // limit; 13 entries after the append lose the 3 oldest.
    while (history.size() > 10)
        history.removeFirst();
    return history;
}

QStringList usableChannels(const QStringList& channels)
{
    // NUL, BEL, CR, LF, white space and "," cannot stand in an IRC channel name.
    static const QRegularExpression unusable(QStringLiteral("[\\x{0}\\x{7}\\r\\n,\\s]"));
    QStringList result;
    for (const QString& channel : channels) {
        // An empty name contains no forbidden character, so it needs its own test. Order and
        // duplicates are kept.
        if (!channel.isEmpty() && !channel.contains(unusable))
            result.append(channel);
    }
    return result;
}

QStringList channelList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    // " linux, #help,,qt " splits into "linux", "#help" and "qt", which become "#linux", "#help"
    // and "#qt". Skipping empty parts keeps an empty field from yielding a bare "#".
    const QStringList pieces = text.trimmed().split(separators, Qt::SkipEmptyParts);
    QStringList channels;
    for (const QString& piece : pieces)
        channels.append(piece.startsWith(QLatin1Char('#')) ? piece : QLatin1Char('#') + piece);
    // Commas and white space are already gone after the split, so what the filter can still catch
    // here is NUL or BEL inside a name.
    return usableChannels(channels);
}

} // namespace ServerCatalogue
