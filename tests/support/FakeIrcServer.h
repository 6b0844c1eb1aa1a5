#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QSslCertificate;
class QSslKey;
class QTcpServer;
class QTcpSocket;

// An IRC server inside the test's own event loop, on 127.0.0.1 and a port
// the system picks. It answers nothing by itself: the test scripts every byte.
//
// Each accepted connection keeps its own record (raw bytes, lines cut at
// CR LF), numbered from 0 in the order they arrived, so a test can tell a
// replaced connection from the current one. Where a client number is asked
// for, -1 means the latest client.
class FakeIrcServer : public QObject
{
    Q_OBJECT

public:
    explicit FakeIrcServer(QObject *parent = nullptr);
    ~FakeIrcServer() override;

    bool listen();
    // A client counts as connected only once its TLS handshake is done.
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key);
    quint16 port() const;
    QString errorString() const { return m_error; }

    int clientCount() const { return int(m_clients.size()); }
    bool isClientConnected(int client = -1) const;
    QStringList lines(int client = -1) const;
    QByteArray rawBytes(int client = -1) const;

    // Each waits until the condition holds (true) or the timeout passes (false).
    bool waitForClient(int count = 1, int timeoutMs = 5000);
    bool waitForLine(const QString &line, int client = -1, int timeoutMs = 5000);
    bool waitForLineStartingWith(const QString &prefix, int client = -1, int timeoutMs = 5000);
    bool waitForLineCount(int count, int client = -1, int timeoutMs = 5000);
    bool waitForRawBytes(int count, int client = -1, int timeoutMs = 5000);
    bool waitForDisconnect(int client = -1, int timeoutMs = 5000);
    // Every byte sent so far has reached the client's side: written, and
    // acknowledged by the client's system (not necessarily read by the client).
    bool waitForDelivery(int client = -1, int timeoutMs = 5000);

    // One write, flushed at once, so a test can cut a line (or a UTF-8
    // character) wherever it likes.
    void send(const QByteArray &bytes, int client = -1);
    void sendLine(const QString &line, int client = -1);
    void closeClient(int client = -1);
    void abortClient(int client = -1);

signals:
    void clientConnected(int client);
    void lineReceived(int client, const QString &line);
    void clientDisconnected(int client);

private:
    struct Client
    {
        int index = 0;
        QPointer<QTcpSocket> socket;
        QByteArray raw;
        QByteArray pending;
        QStringList lines;
        bool connected = true;
    };

    bool startListening();
    void acceptPending();
    void readFrom(Client *client);
    Client *clientAt(int client) const;

    QTcpServer *m_server = nullptr;   // child
    std::vector<std::unique_ptr<Client>> m_clients;
    QString m_error;
};
