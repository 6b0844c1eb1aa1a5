#include "IRCConnection.h"

#include "IRCParser.h"
#include "SleepInhibitor.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <limits>
#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

Q_LOGGING_CATEGORY(lcEngine, "velmora.engine")

namespace {
const QByteArray CrLf = QByteArrayLiteral("\r\n");
constexpr int MaxNickLength = 30;
constexpr qint64 ReadBufferBytes = 64 * 1024;
}

IRCConnection::IRCConnection(QObject *parent)
    : QObject(parent)
    , m_keepAliveTimer(new QTimer(this))
    , m_sleepInhibitor(new SleepInhibitor(this))
{
    connect(m_keepAliveTimer, &QTimer::timeout, this, &IRCConnection::checkKeepAlive);
    // Made first, so the engine knows its own nick before any other receiver hears of a change.
    connect(this, &IRCConnection::nickChanged, this, &IRCConnection::trackOwnNick);
}

IRCConnection::~IRCConnection()
{
    disconnectFromServer();
    if (m_socket)
        disconnect(m_socket, nullptr, this, nullptr);
}

void IRCConnection::connectToServer(const QString &host, quint16 port, const QString &nick,
                                    const QString &realName, bool ssl)
{
    // The old link's end is reported first. A receiver may answer it by
    // connecting anew: then that connection stands and this call is spent.
    const quint64 generation = ++m_generation;
    dropSocket();
    if (m_generation != generation)
        return;

    m_host = host;
    m_port = port;
    m_realName = realName;
    m_registered = false;
    m_framer.clear();
    // A new server says anew which modes it has.
    m_channelModes = ChannelModes();

    generateNickAlternatives(nick, m_serverConfig.altNick);
    m_nick = m_nickAlternatives.constFirst();
    m_nickIndex = 0;

    auto *tlsSocket = ssl ? new QSslSocket(this) : nullptr;
    m_socket = tlsSocket ? tlsSocket : new QTcpSocket(this);
    // Bounded reads keep memory flat when the GUI thread falls behind a fast server.
    m_socket->setReadBufferSize(ReadBufferBytes);
    // Registration waits for a verified peer, not for the TCP handshake.
    if (tlsSocket)
        connect(tlsSocket, &QSslSocket::encrypted, this, &IRCConnection::onConnected);
    else
        connect(m_socket, &QTcpSocket::connected, this, &IRCConnection::onConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &IRCConnection::onDisconnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &IRCConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &IRCConnection::onError);

    // Wired first: Qt reports some failures (an unreachable or invalid
    // address) before the connect call returns.
    if (tlsSocket)
        tlsSocket->connectToHostEncrypted(host, port, QIODevice::ReadWrite,
                                          QAbstractSocket::AnyIPProtocol);
    else
        m_socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

// The old socket says nothing more to this engine; if it was live, its end is
// reported now, before the new socket can report that it is connected.
void IRCConnection::dropSocket()
{
    if (!m_socket)
        return;
    QTcpSocket *old = m_socket;
    m_socket = nullptr;
    const bool wasConnected = m_linkUp;
    m_linkUp = false;
    disconnect(old, nullptr, this, nullptr);
    old->abort();
    old->deleteLater();
    if (wasConnected) {
        m_keepAliveTimer->stop();
        enableSleep();
        emit disconnected();
    }
}

void IRCConnection::disconnectFromServer()
{
    if (isConnected()) {
        m_socket->write(QByteArrayLiteral("QUIT :Velmora leaving\r\n"));
        m_socket->flush();
        m_socket->disconnectFromHost();
    } else if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState) {
        // Still looking up, connecting or shaking hands: nothing to say goodbye to.
        m_socket->abort();
    }
    m_keepAliveTimer->stop();
    enableSleep();
}

// For TLS, only once the handshake has verified the peer.
bool IRCConnection::isConnected() const
{
    return m_linkUp && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void IRCConnection::onConnected()
{
    m_linkUp = true;
    configureSocketKeepAlive();
    m_lastActivity.restart();
    m_pingPending = false;
    m_keepAliveTimer->start(m_keepAliveCheckMs);
    disableSleep();
    sendRaw(QStringLiteral("NICK ") + m_nick);
    sendRaw(QStringLiteral("USER ") + m_nick + QStringLiteral(" 0 * :") + m_realName);
    emit connected();
}

void IRCConnection::onDisconnected()
{
    m_linkUp = false;
    m_keepAliveTimer->stop();
    enableSleep();
    emit disconnected();
}

void IRCConnection::onError(QAbstractSocket::SocketError)
{
    if (m_socket)
        emit errorOccurred(m_socket->errorString());
}

void IRCConnection::onReadyRead()
{
    m_lastActivity.restart();
    m_pingPending = false;
    // The complete lines leave the framer before any is handed on: a receiver
    // that runs the event loop (a modal box) then reads only what came after them.
    receiveBytes(m_socket->readAll());
}

void IRCConnection::receiveBytes(QByteArray bytes)
{
    handOn(m_framer.feed(std::move(bytes)));
}

// Each whole line is decoded by itself, so a character split between two
// reads arrives whole.
void IRCConnection::handOn(LineFramer::Lines lines)
{
    const quint64 generation = m_generation;
    const QPointer<IRCConnection> self(this);
    QByteArrayView bytes;
    for (;;) {
        const LineFramer::Cut cut = lines.next(&bytes);
        if (cut == LineFramer::Cut::End) {
            emit linesHandled();
            return;
        }
        if (cut == LineFramer::Cut::OverLong) {
            qCWarning(lcEngine) << "Discarding an over-long line from the server";
            continue;
        }
        const QString line = QString::fromUtf8(bytes);
        emit rawMessageReceived(line);
        if (!self || m_generation != generation)
            return;
        IRCParser::parseLine(line, this);
        // A receiver may have started a new connection: the rest was the old one's.
        if (!self || m_generation != generation)
            return;
    }
}

bool IRCConnection::sendRaw(const QString &line)
{
    if (!isSendableLine(line)) {
        emit errorOccurred(refusedLineError());
        return false;
    }
    if (!isConnected()) {
        emit errorOccurred(notConnectedError());
        return false;
    }
    if (m_socket->write(line.toUtf8() + CrLf) < 0) {
        emit errorOccurred(m_socket->errorString());
        return false;
    }
    m_lastActivity.restart();
    return true;
}

bool IRCConnection::joinChannel(const QString &channel)
{
    return sendRaw(QStringLiteral("JOIN ") + channel);
}

bool IRCConnection::partChannel(const QString &channel)
{
    return sendRaw(QStringLiteral("PART ") + channel + QStringLiteral(" :Leaving"));
}

bool IRCConnection::sendPrivmsg(const QString &target, const QString &text)
{
    return sendRaw(QStringLiteral("PRIVMSG ") + target + QStringLiteral(" :") + text);
}

bool IRCConnection::changeNick(const QString &nick)
{
    return sendRaw(QStringLiteral("NICK ") + nick);
}

bool IRCConnection::sendWhois(const QString &nick)
{
    return sendRaw(QStringLiteral("WHOIS ") + nick);
}

bool IRCConnection::sendWatch(const QString &nick, bool add)
{
    if (!isConnected())
        return false;
    return sendRaw(QStringLiteral("WATCH %1%2").arg(add ? QStringLiteral("+") : QStringLiteral("-"), nick));
}

void IRCConnection::tryNextNick()
{
    ++m_nickIndex;
    if (m_nickIndex >= m_nickAlternatives.size()) {
        m_nickIndex = m_nickAlternatives.size();
        emit errorOccurred(QStringLiteral("All nicknames are in use. Please choose a different nick."));
        return;
    }
    const QString oldNick = m_nick;
    m_nick = m_nickAlternatives.at(m_nickIndex);
    sendRaw(QStringLiteral("NICK ") + m_nick);
    emit nickChanged(oldNick, m_nick);
}

void IRCConnection::confirmNick(const QString &nick)
{
    if (nick == m_nick)
        return;
    m_nick = nick;
    emit ownNickChanged(nick);
}

void IRCConnection::trackOwnNick(const QString &oldNick, const QString &newNick)
{
    if (oldNick == m_nick) {
        m_nick = newNick;
        emit ownNickChanged(newNick);
    }
}

void IRCConnection::resetListCounters()
{
    m_totalListChannels = 0;
    m_totalListUsers = 0;
    m_listServerName.clear();
}

void IRCConnection::addListChannel(qint64 users)
{
    if (m_totalListChannels < std::numeric_limits<int>::max())
        ++m_totalListChannels;
    if (users > 0 && m_totalListUsers <= std::numeric_limits<qint64>::max() - users)
        m_totalListUsers += users;
}

void IRCConnection::setKeepAliveTimings(int checkIntervalMs, int idleMs, int timeoutMs)
{
    m_keepAliveCheckMs = checkIntervalMs;
    m_idleBeforePingMs = idleMs;
    m_pingTimeoutMs = timeoutMs;
    if (m_keepAliveTimer->isActive())
        m_keepAliveTimer->start(m_keepAliveCheckMs);
}

void IRCConnection::setSleepInhibitor(SleepInhibitor *inhibitor)
{
    if (inhibitor == m_sleepInhibitor)
        return;
    const bool held = m_sleepInhibitor && m_sleepInhibitor->isHeld();
    delete m_sleepInhibitor;
    m_sleepInhibitor = inhibitor;
    if (m_sleepInhibitor) {
        m_sleepInhibitor->setParent(this);
        if (held)
            m_sleepInhibitor->acquire();
    }
}

void IRCConnection::checkKeepAlive()
{
    if (!isConnected())
        return;
    if (m_pingPending) {
        if (m_pingTimer.elapsed() > m_pingTimeoutMs) {
            emit errorOccurred(QStringLiteral("Ping timeout: no response to PING for 45s"));
            // A dead link would never finish a graceful close.
            if (m_socket)
                m_socket->abort();
        }
        return;
    }
    if (m_lastActivity.elapsed() > m_idleBeforePingMs) {
        sendRaw(QStringLiteral("PING :")
                + QDateTime::currentDateTime().toString(Qt::ISODate));
        m_pingTimer.start();
        m_pingPending = true;
    }
}

void IRCConnection::generateNickAlternatives(const QString &nick, const QString &altNick)
{
    m_nickAlternatives.clear();
    m_nickIndex = 0;
    m_nickAlternatives.append(nick);
    if (!altNick.isEmpty() && altNick != nick)
        m_nickAlternatives.append(altNick);
    for (int i = 0; i < 100; ++i) {
        QString suffix;
        if (i == 0)
            suffix = QStringLiteral("_");
        else if (i < 10)
            suffix = QStringLiteral("_%1").arg(i);
        else
            suffix = QStringLiteral("__%1").arg(i);
        const QString candidate = nick.left(MaxNickLength - suffix.size()) + suffix;
        if (!m_nickAlternatives.contains(candidate))
            m_nickAlternatives.append(candidate);
    }
}

// Set once connected: Qt drops socket options requested while the host is still looked up.
void IRCConnection::configureSocketKeepAlive()
{
    if (!m_socket)
        return;
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const qintptr fd = m_socket->socketDescriptor();
    if (fd < 0)
        return;
    const int on = 1;
    const int idle = 60;
    const int interval = 10;
    const int probes = 5;
    setsockopt(int(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#ifdef TCP_KEEPALIVE
    setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPALIVE, &idle, sizeof idle);
#else
    setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
#endif
    setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

void IRCConnection::disableSleep()
{
    if (m_sleepInhibitor)
        m_sleepInhibitor->acquire();
}

void IRCConnection::enableSleep()
{
    if (m_sleepInhibitor)
        m_sleepInhibitor->release();
}
