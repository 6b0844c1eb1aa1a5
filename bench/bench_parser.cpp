// Cost of one received line on the engine's receive path: bytes arrive on a
// loopback socket from another thread, are cut into lines, decoded, parsed
// and raised as notifications. The mix is what a busy network sends: channel talk, joins,
// NAMES bursts and a channel directory.
//
// Prints:
//   parser_ns_per_line: N          through the socket, median of several runs
//   parser_direct_ns_per_line: N   IRCParser::parseLine alone on the same lines
//   parser_trickled_line_us: N     a line at the length bound arriving a few bytes per read,
//                                  through IRCConnection::receiveBytes, median of several runs

#include "IRCConnection.h"
#include "IRCParser.h"
#include "SleepInhibitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int LineCount = 100000;
constexpr int Runs = 5;
const QString EndText = QStringLiteral("bench-end");

// A fixed linear congruential generator: the same lines on every run and machine.
class Lcg
{
public:
    quint32 next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int below(int n) { return int(next() % quint32(n)); }

private:
    quint32 m_state = 12345u;
};

QStringList makeLines()
{
    static const char *const words[] = {"hello", "anyone", "around", "the", "build", "is",
                                        "green", "again", "see", "https://example.org/x",
                                        "thanks", "for", "a", "patch", "привет", "ok"};
    static const char *const modes[] = {"", "", "", "@", "+", "%"};
    Lcg rng;
    const auto nick = [&rng] { return QStringLiteral("user%1").arg(rng.below(5000)); };
    const auto channel = [&rng] { return QStringLiteral("#chan%1").arg(rng.below(300)); };
    const auto text = [&rng](int count) {
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts.append(QString::fromUtf8(words[rng.below(int(std::size(words)))]));
        return parts.join(u' ');
    };

    QStringList lines;
    lines.reserve(LineCount);
    while (lines.size() < LineCount - 1) {
        const int kind = rng.below(10);
        if (kind < 4) {
            const QString n = nick();
            lines.append(QStringLiteral(":%1!~%1@host-%2.example.net PRIVMSG %3 :%4")
                             .arg(n, QString::number(rng.below(100000)),
                                  rng.below(8) ? channel() : QStringLiteral("benchme"),
                                  text(3 + rng.below(12))));
        } else if (kind < 6) {
            const QString n = nick();
            lines.append(QStringLiteral(":%1!~%1@host.example.net JOIN %2").arg(n, channel()));
        } else if (kind < 8) {
            QStringList names;
            for (int i = 0; i < 20; ++i)
                names.append(QString::fromLatin1(modes[rng.below(int(std::size(modes)))]) + nick());
            lines.append(QStringLiteral(":irc.example.net 353 benchme = %1 :%2")
                             .arg(channel(), names.join(u' ')));
        } else {
            lines.append(QStringLiteral(":irc.example.net 322 benchme %1 %2 :[+nt] %3")
                             .arg(channel(), QString::number(rng.below(2000)),
                                  text(2 + rng.below(8))));
        }
    }
    lines.append(QStringLiteral(":bench!b@h PRIVMSG #bench :") + EndText);
    return lines;
}

// A bare blocking TCP peer: accepts one client, writes the whole recording
// once per go(), and closes at the go() after the last.
class Peer
{
public:
    ~Peer()
    {
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool listen()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), length) != 0
            || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
            return false;
        m_port = ntohs(addr.sin_port);
        return true;
    }

    quint16 port() const { return m_port; }
    void go() { m_go.release(); }
    void stop()
    {
        m_stopped = true;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
        m_go.release(Runs + 2);
    }

    void serve(const QByteArray &bytes, int times)
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        m_client = client;
        for (int i = 0; i < times; ++i) {
            m_go.acquire();
            if (m_stopped)
                break;
            qsizetype sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n =
                    ::write(client, bytes.constData() + sent, size_t(bytes.size() - sent));
                if (n <= 0)
                    break;
                sent += n;
            }
        }
        // Closing with the client's lines unread resets the connection, and a
        // reset throws away what the client has not read yet: wait for the end.
        m_go.acquire();
        ::close(client);
    }

private:
    int m_listener = -1;
    std::atomic<int> m_client {-1};
    quint16 m_port = 0;
    QSemaphore m_go;
    std::atomic<bool> m_stopped {false};
};

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A peer may send a long line in pieces as small as it likes; each read costs
// the engine, and a read that scanned all it holds would make the line cost
// the square of its length.
qint64 trickledLineMicroseconds()
{
    constexpr qsizetype PerRead = 3;
    const QByteArray head = "PRIVMSG #c :";
    const QByteArray line = head + QByteArray(IRCConnection::MaxPendingLineBytes - head.size(), 'x') + "\r\n";
    std::vector<qint64> runs;
    for (int run = 0; run < Runs; ++run) {
        IRCConnection engine;
        engine.setSleepInhibitor(nullptr);
        int raised = 0;
        QObject::connect(&engine, &IRCConnection::rawMessageReceived, [&raised](const QString &) { ++raised; });
        QElapsedTimer clock;
        clock.start();
        for (qsizetype at = 0; at < line.size(); at += PerRead)
            engine.receiveBytes(line.mid(at, PerRead));
        runs.push_back(clock.nsecsElapsed() / 1000);
        if (raised != 1)
            return -1;
    }
    return median(runs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    const QStringList lines = makeLines();
    QByteArray wire;
    for (const QString &line : lines)
        wire += line.toUtf8() + "\r\n";

    // The peer writes from its own thread, so its cost stays off the engine's.
    Peer peer;
    if (!peer.listen()) {
        std::fprintf(stderr, "listen failed\n");
        return 1;
    }
    std::thread writer([&peer, &wire] { peer.serve(wire, Runs + 1); });

    IRCConnection engine;
    engine.setSleepInhibitor(new SleepInhibitor(std::unique_ptr<SleepInhibitorBackend>()));

    QEventLoop loop;
    QObject::connect(&engine, &IRCConnection::connected, &loop, [&] { loop.quit(); });
    QObject::connect(&engine, &IRCConnection::errorOccurred, &loop, [&] { loop.exit(1); });
    engine.connectToServer(QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("benchme"),
                           QStringLiteral("Bench"), false);
    QTimer connectTimeout;
    connectTimeout.setSingleShot(true);
    QObject::connect(&connectTimeout, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    connectTimeout.start(10000);
    const bool engineConnected = loop.exec() == 0;
    connectTimeout.stop();
    if (!engineConnected) {
        std::fprintf(stderr, "could not connect the engine\n");
        peer.stop();
        writer.join();
        return 1;
    }
    QObject::disconnect(&engine, nullptr, &loop, nullptr);

    qint64 received = 0;
    QObject::connect(&engine, &IRCConnection::rawMessageReceived, &loop,
                     [&](const QString &) { ++received; });
    QObject::connect(&engine, &IRCConnection::privmsgReceived, &loop,
                     [&](const QString &, const QString &, const QString &message) {
                         if (message == EndText)
                             loop.quit();
                     });

    std::vector<qint64> throughSocket;
    for (int run = 0; run < Runs + 1; ++run) {
        received = 0;
        QElapsedTimer clock;
        clock.start();
        peer.go();
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] { loop.exit(1); });
        watchdog.start(120000);
        if (loop.exec() != 0 || received != lines.size()) {
            std::fprintf(stderr, "run %d: %lld of %lld lines arrived\n", run,
                         static_cast<long long>(received), static_cast<long long>(lines.size()));
            peer.stop();
            writer.join();
            return 1;
        }
        if (run > 0) // the first run warms caches and socket buffers
            throughSocket.push_back(clock.nsecsElapsed() / lines.size());
    }

    QObject::disconnect(&engine, nullptr, &loop, nullptr);
    std::vector<qint64> direct;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (const QString &line : lines)
            IRCParser::parseLine(line, &engine);
        direct.push_back(clock.nsecsElapsed() / lines.size());
    }

    peer.go();
    writer.join();

    std::printf("parser_ns_per_line: %lld\n", static_cast<long long>(median(throughSocket)));
    std::printf("parser_direct_ns_per_line: %lld\n", static_cast<long long>(median(direct)));
    const qint64 trickled = trickledLineMicroseconds();
    if (trickled < 0) {
        std::fprintf(stderr, "the trickled line did not arrive once\n");
        return 1;
    }
    std::printf("parser_trickled_line_us: %lld\n", static_cast<long long>(trickled));
    return 0;
}
