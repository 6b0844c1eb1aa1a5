/*
 * Accepts plain or TLS connections on the local host and keeps a record of what each client sends,
 * split into lines. Everything runs on the Qt event loop: acceptPending() creates a record,
 * readFrom() fills it and emits the lines, and the wait functions keep events running until a
 * condition holds or time runs out. Clients are numbered in the order they were accepted, and
 * records stay after a disconnect, so a number keeps its meaning. A negative number means the
 * latest client.
 */
#include "FakeIrcServer.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>

#include <sys/ioctl.h>
#include <sys/socket.h>
#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#endif

namespace {

// Bytes handed to the system that the peer has not acknowledged yet, or -1.
int unacknowledgedBytes(const QTcpSocket &socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return -1;
    int bytes = 0;
#ifdef SIOCOUTQ
    // On Linux this counts the bytes still in the send queue, including those sent but not yet
    // acknowledged. Where the request is not defined, SO_NWRITE is used instead.
    if (::ioctl(int(fd), SIOCOUTQ, &bytes) != 0)
        return -1;
#else
    socklen_t length = sizeof bytes;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_NWRITE, &bytes, &length) != 0)
        return -1;
#endif
    return bytes;
}

} // namespace

FakeIrcServer::FakeIrcServer(QObject *parent)
    : QObject(parent)
{
}

FakeIrcServer::~FakeIrcServer()
{
    // No record may be touched by a socket's last signals while it dies.
    for (const auto &client : m_clients) {
        if (client->socket) {
            client->socket->disconnect(this);
            client->socket->abort();
        }
    }
}

bool FakeIrcServer::listen()
{
    m_server = new QTcpServer(this);
    return startListening();
}

bool FakeIrcServer::listenTls(const QSslCertificate &certificate, const QSslKey &key)
{
    // QSslServer is a QTcpServer, so accepting, reading and port() work the same for both kinds.
    auto *server = new QSslServer(this);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    // The server asks the client for no certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    m_server = server;
    return startListening();
}

bool FakeIrcServer::startListening()
{
    // newConnection can fire before a connection is in the queue; this signal comes once
    // nextPendingConnection() can return it, which for TLS is after the handshake.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeIrcServer::acceptPending);
    // Port 0 lets the system pick a free one, so servers running side by side do not collide.
    // port() tells which it was.
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 FakeIrcServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void FakeIrcServer::acceptPending()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto client = std::make_unique<Client>();
        client->index = int(m_clients.size());
        client->socket = socket;
        // The lambdas below keep this pointer. It stays valid when m_clients grows, because the
        // vector moves the owning pointers and not the records.
        Client *record = client.get();
        m_clients.push_back(std::move(client));

        connect(socket, &QTcpSocket::readyRead, this, [this, record] { readFrom(record); });
        connect(socket, &QTcpSocket::disconnected, this, [this, record] {
            readFrom(record);   // what arrived together with the close
            // Cleared before the signal, so a slot that asks isClientConnected() already gets
            // false.
            record->connected = false;
            emit clientDisconnected(record->index);
            // The code runs inside a signal of this very socket, so deletion has to wait for the
            // event loop.
            if (record->socket)
                record->socket->deleteLater();
        });
        emit clientConnected(record->index);
        readFrom(record);   // bytes that came with the handshake
    }
}

void FakeIrcServer::readFrom(Client *client)
{
    if (!client->socket || !client->socket->isOpen())
        return;
    const QByteArray chunk = client->socket->readAll();
    client->raw += chunk;
    client->pending += chunk;
    qsizetype end;
    // Data arrives in arbitrary pieces. "NICK a\r\nUSER" yields the line "NICK a" and leaves
    // "USER" in pending until the rest comes.
    while ((end = client->pending.indexOf("\r\n")) >= 0) {
        // Decoding waits for the whole line, so a UTF-8 character split between two reads is not
        // damaged.
        const QString line = QString::fromUtf8(client->pending.left(end));
        client->pending.remove(0, end + 2);
        client->lines.append(line);
        emit lineReceived(client->index, line);
    }
}

FakeIrcServer::Client *FakeIrcServer::clientAt(int client) const
{
    // With three clients -1 becomes 2. With none it is still -1 and the range check below returns
    // null.
    if (client < 0)
        client = clientCount() - 1;
    if (client < 0 || client >= clientCount())
        return nullptr;
    return m_clients[size_t(client)].get();
}

bool FakeIrcServer::isClientConnected(int client) const
{
    const Client *c = clientAt(client);
    return c && c->connected;
}

QStringList FakeIrcServer::lines(int client) const
{
    const Client *c = clientAt(client);
    return c ? c->lines : QStringList();
}

QByteArray FakeIrcServer::rawBytes(int client) const
{
    const Client *c = clientAt(client);
    return c ? c->raw : QByteArray();
}

bool FakeIrcServer::waitForClient(int count, int timeoutMs)
{
    // qWaitFor processes events while it waits; a plain sleep would keep this server from
    // accepting anything.
    return QTest::qWaitFor([&] { return clientCount() >= count; }, timeoutMs);
}

bool FakeIrcServer::waitForLine(const QString &line, int client, int timeoutMs)
{
    // Looks at all lines received so far, so a line that came before the call counts at once.
    return QTest::qWaitFor([&] { return lines(client).contains(line); }, timeoutMs);
}

bool FakeIrcServer::waitForLineStartingWith(const QString &prefix, int client, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            const QStringList all = lines(client);
            return std::any_of(all.cbegin(), all.cend(),
                               [&](const QString &l) { return l.startsWith(prefix); });
        },
        timeoutMs);
}

bool FakeIrcServer::waitForLineCount(int count, int client, int timeoutMs)
{
    return QTest::qWaitFor([&] { return lines(client).size() >= count; }, timeoutMs);
}

bool FakeIrcServer::waitForRawBytes(int count, int client, int timeoutMs)
{
    return QTest::qWaitFor([&] { return rawBytes(client).size() >= count; }, timeoutMs);
}

bool FakeIrcServer::waitForDisconnect(int client, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            const Client *c = clientAt(client);
            // A client that has not connected at all does not count as disconnected, so the wait
            // goes on for it.
            return c && !c->connected;
        },
        timeoutMs);
}

bool FakeIrcServer::waitForDelivery(int client, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            const Client *c = clientAt(client);
            // Bytes pass through two queues, Qt's write buffer and then the system's. Both must be
            // empty before the peer's system is known to have everything.
            return c && c->socket && c->socket->bytesToWrite() == 0
                && unacknowledgedBytes(*c->socket) == 0;
        },
        timeoutMs);
}

void FakeIrcServer::send(const QByteArray &bytes, int client)
{
    Client *c = clientAt(client);
    if (!c || !c->socket)
        return;
    c->socket->write(bytes);
    // Hands the bytes to the system now, as far as it takes them, without waiting for the event
    // loop.
    c->socket->flush();
}

void FakeIrcServer::sendLine(const QString &line, int client)
{
    send(line.toUtf8() + "\r\n", client);
}

void FakeIrcServer::closeClient(int client)
{
    Client *c = clientAt(client);
    // Closes only after buffered data is written, unlike abortClient(), which drops it.
    if (c && c->socket)
        c->socket->disconnectFromHost();
}

void FakeIrcServer::abortClient(int client)
{
    Client *c = clientAt(client);
    if (!c || !c->socket)
        return;
    c->socket->abort();
    // If abort() has already emitted disconnected, the handler has cleared the flag, and this
    // check prevents a second clientDisconnected.
    if (c->connected) {
        c->connected = false;
        emit clientDisconnected(c->index);
    }
}
