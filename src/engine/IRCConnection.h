#pragma once

#include "ChannelModes.h"
#include "LineFramer.h"
#include "ServerConfig.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

class QTcpSocket;
class QTimer;
class SleepInhibitor;

// The one connection to one IRC server: socket, registration, nick fallback,
// framing, keep-alive. Everything it learns leaves through its signals; every
// line it writes goes through sendRaw().
class IRCConnection : public QObject
{
    Q_OBJECT

public:
    explicit IRCConnection(QObject *parent = nullptr);
    ~IRCConnection() override;

    void connectToServer(const QString &host, quint16 port, const QString &nick,
                         const QString &realName, bool ssl);
    void disconnectFromServer();

    bool isConnected() const;
    bool isRegistered() const { return m_registered; }
    void setRegistered(bool registered) { m_registered = registered; }
    QString currentNick() const { return m_nick; }
    QString getHost() const { return m_host; }
    quint16 getPort() const { return m_port; }

    ServerConfig serverConfig() const { return m_serverConfig; }
    void setServerConfig(const ServerConfig &config) { m_serverConfig = config; }

    // Each writes one line and says whether it was written; a refusal is
    // also reported through errorOccurred.
    bool sendRaw(const QString &line);
    bool joinChannel(const QString &channel);
    bool partChannel(const QString &channel);
    bool sendPrivmsg(const QString &target, const QString &text);
    bool changeNick(const QString &nick);
    bool sendWhois(const QString &nick);
    bool sendWatch(const QString &nick, bool add);

    // For the parser.
    void tryNextNick();
    void confirmNick(const QString &nick);
    void resetListCounters();
    void addListChannel(qint64 users);
    void setListServerName(const QString &name) { m_listServerName = name; }
    QString getListServerName() const { return m_listServerName; }
    int getTotalListChannels() const { return m_totalListChannels; }
    qint64 getTotalListUsers() const { return m_totalListUsers; }

    // The server's member prefixes and mode classes, from its 005 reply.
    const ChannelModes &channelModes() const { return m_channelModes; }
    void setChannelModes(const ChannelModes &modes) { m_channelModes = modes; }

    QStringList nickAlternatives() const { return m_nickAlternatives; }

    // The receive path below the socket: bytes as one read delivered them are
    // cut into lines, parsed and raised. Each socket read comes here; a fuzzer
    // feeds it without one.
    void receiveBytes(QByteArray bytes);

    // Keep-alive timings in milliseconds (defaults 10 s, 60 s, 45 s); tests shorten them.
    void setKeepAliveTimings(int checkIntervalMs, int idleMs, int timeoutMs);

    // Where the idle-sleep inhibition comes from; takes ownership. Tests inject a fake.
    void setSleepInhibitor(SleepInhibitor *inhibitor);
    SleepInhibitor *sleepInhibitor() const { return m_sleepInhibitor; }

    // A line longer than this, not counting its CR LF, is discarded up to its CR LF.
    static constexpr int MaxPendingLineBytes = LineFramer::MaxLineBytes;
    static QString notConnectedError() { return QStringLiteral("Socket is not connected"); }
    // What sendRaw refuses: a line holding CR, LF or NUL would end or cut the
    // line on the wire and start another.
    static bool isSendableLine(const QString &line)
    {
        return !line.contains(u'\r') && !line.contains(u'\n') && !line.contains(QChar(u'\0'));
    }
    static QString refusedLineError()
    {
        return QStringLiteral("Refused to send a line containing CR, LF or NUL");
    }

signals:
    void connected();
    void registered();
    void disconnected();
    void errorOccurred(const QString &error);
    void rawMessageReceived(const QString &message);
    void serverMessage(const QString &message);
    void privmsgReceived(const QString &from, const QString &target, const QString &text);
    void joinReceived(const QString &nick, const QString &channel);
    void partReceived(const QString &nick, const QString &channel, const QString &reason);
    void nickChanged(const QString &oldNick, const QString &newNick);
    void namesList(const QString &channel, const QStringList &names);
    void namesListFinished(const QString &channel);
    void topicReceived(const QString &channel, const QString &topic);
    void quitReceived(const QString &nick, const QString &reason);
    void kickReceived(const QString &channel, const QString &kickedNick, const QString &kickerNick,
                      const QString &reason);
    void listStartReceived();
    void listChannelReceived(const QString &channel, const QString &userCount, const QString &topic);
    void listEndReceived();
    void listInfoReceived(const QString &serverName, int totalChannels, qint64 totalUsers);
    void whoisUserReceived(const QString &nick, const QString &user, const QString &host,
                           const QString &real);
    void whoisServerReceived(const QString &nick, const QString &server, const QString &serverInfo);
    void whoisOperatorReceived(const QString &nick);
    void whoisIdleReceived(const QString &nick, int idle, const QString &signon);
    void whoisChannelsReceived(const QString &nick, const QString &channels);
    void whoisEndReceived(const QString &targetTab, const QString &nick);
    void whoisAwayReceived(const QString &nick, const QString &msg);
    void watchStatus(const QString &nick, bool online);
    // A NOTICE from a user; target is the channel, or the sender for one to us.
    void noticeReceived(const QString &from, const QString &target, const QString &text);
    // A user set a channel's topic (TOPIC), as opposed to the topic reply.
    void topicChanged(const QString &nick, const QString &channel, const QString &topic);
    // A MODE on a channel: `modes` is the mode word and its parameters as
    // sent, `changes` what each letter means by the server's mode classes.
    void channelModeChanged(const QString &nick, const QString &channel, const QString &modes,
                            const QList<ModeChange> &changes);
    // The server's 005 named its member prefixes: letters and symbols, highest first.
    void memberPrefixesReceived(const QString &letters, const QString &symbols);
    // Every line of one read has been handed on. What costs as much for a
    // thousand lines as for one is best done here, once.
    void linesHandled();
    // Once registered, the server refused the nick the user asked for.
    void nickChangeRefused(const QString &nick);
    void ownNickChanged(const QString &newNick);

private slots:
    void onConnected();
    void onDisconnected();
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);
    void checkKeepAlive();

private:
    void trackOwnNick(const QString &oldNick, const QString &newNick);
    void generateNickAlternatives(const QString &nick, const QString &altNick);
    void configureSocketKeepAlive();
    void disableSleep();
    void enableSleep();
    void dropSocket();
    void handOn(LineFramer::Lines lines);

    QTcpSocket *m_socket = nullptr;
    QTimer *m_keepAliveTimer = nullptr;
    QElapsedTimer m_lastActivity;
    QElapsedTimer m_pingTimer;
    QString m_host;
    quint16 m_port = 0;
    QString m_nick;
    QString m_realName;
    LineFramer m_framer;
    quint64 m_generation = 0;
    bool m_linkUp = false; // connected, and for TLS verified
    bool m_registered = false;
    bool m_pingPending = false;
    int m_totalListChannels = 0;
    qint64 m_totalListUsers = 0;
    QString m_listServerName;
    QStringList m_nickAlternatives;
    int m_nickIndex = 0;
    SleepInhibitor *m_sleepInhibitor = nullptr;
    ServerConfig m_serverConfig;
    ChannelModes m_channelModes;
    int m_keepAliveCheckMs = 10000;
    int m_idleBeforePingMs = 60000;
    int m_pingTimeoutMs = 45000;
};
