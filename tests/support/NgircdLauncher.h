#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

struct NgircdOptions
{
    bool tls = false;
    QString certFile;
    QString keyFile;
    // Seconds; ngircd takes no less than 5 for either.
    int pingTimeout = 120;
    int pongTimeout = 20;
};

// Runs a private ngircd on 127.0.0.1 for one test: `ngircd -n -f CONF`
// with a config written to a temporary directory. ngircd cannot listen on
// port 0, so the launcher picks a free port and tries again with another
// one if ngircd fails to start on it. The destructor stops the server.
class NgircdLauncher
{
public:
    using Options = NgircdOptions;

    NgircdLauncher();
    ~NgircdLauncher();
    NgircdLauncher(const NgircdLauncher &) = delete;
    NgircdLauncher &operator=(const NgircdLauncher &) = delete;

    // False with errorString() when ngircd is missing or never accepts.
    bool start(const Options &options = Options());
    void stop();

    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    static QString serverName() { return QStringLiteral("irc.velmora.test"); }
    static QString executable();
    static QString notFoundMessage()
    {
        return QStringLiteral("ngircd not found: install it (scripts/install-deps.sh)");
    }
    // What ngircd printed, for failure messages.
    QByteArray output();

private:
    bool writeConfig(const Options &options);
    bool launchOnce(const Options &options);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    QString m_error;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
};
