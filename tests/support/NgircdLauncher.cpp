/*
 * Starts ngircd as a child process on ports that were free a moment ago and reports success only
 * once its log names them. start() makes up to five attempts through launchOnce(), each with new
 * ports, a rewritten config and a new process. Output is gathered across attempts and outlives the
 * process, so a failed start can still quote it. stop() is called before each launch and by the
 * destructor, so at most one server runs per launcher.
 */
#include "NgircdLauncher.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Free now; ngircd may still lose it to someone else, hence the retries.
quint16 freePort()
{
    // Listening on port 0 makes the system choose; the probe closes on return, which frees the
    // port for ngircd. A result of 0 means failure.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

const QFileDevice::Permissions readableByAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

NgircdLauncher::NgircdLauncher() = default;

NgircdLauncher::~NgircdLauncher()
{
    stop();
}

QString NgircdLauncher::executable()
{
    // The sbin directories are searched first, as they are often not in an ordinary user's PATH;
    // PATH is the fallback.
    const QString inSbin = QStandardPaths::findExecutable(
        QStringLiteral("ngircd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    return inSbin.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("ngircd")) : inSbin;
}

bool NgircdLauncher::start(const Options &options)
{
    stop();
    if (executable().isEmpty()) {
        m_error = notFoundMessage();
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory: %1").arg(m_dir.errorString());
        return false;
    }
    // ngircd running as root drops to "nobody", who must still read the config.
    QFile::setPermissions(m_dir.path(), readableByAll | QFileDevice::ExeOwner
                                            | QFileDevice::ExeGroup | QFileDevice::ExeOther);

    for (int attempt = 0; attempt < 5; ++attempt) {
        if (launchOnce(options))
            return true;
    }
    m_error = QStringLiteral("ngircd did not start: %1").arg(QString::fromLocal8Bit(output()));
    return false;
}

bool NgircdLauncher::launchOnce(const Options &options)
{
    // Ends the process of a failed attempt and drains its output, so the offset taken below
    // excludes it.
    stop();
    m_port = freePort();
    m_tlsPort = options.tls ? freePort() : 0;
    // The two probes run one after the other, so the system may hand out the same port twice; that
    // costs an attempt.
    if (m_port == 0 || (options.tls && (m_tlsPort == 0 || m_tlsPort == m_port)))
        return false;
    if (!writeConfig(options))
        return false;

    const qsizetype since = m_output.size(); // this launch's output begins here
    m_process = std::make_unique<QProcess>();
    // Errors and normal log lines go into one stream, as the loop below searches for both.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // With -n ngircd stays in the foreground, so this QProcess is the server itself and stop() can
    // end it.
    m_process->start(executable(),
                     {QStringLiteral("-n"), QStringLiteral("-f"), m_dir.filePath(QStringLiteral("ngircd.conf"))});
    if (!m_process->waitForStarted(5000))
        return false;

    // ngircd keeps running when one of its ports was taken meanwhile, and a
    // port taken by another test's server accepts too: only ngircd's own
    // word says the ports are its.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const QByteArray log = output().mid(since);
        // The space after the port ends the match: without it, port 4567 would also be found in a
        // line about port 45678.
        const auto listening = [&log](quint16 port) {
            return log.contains(QStringLiteral("Now listening on [127.0.0.1]:%1 ").arg(port).toLatin1());
        };
        if (m_process->state() != QProcess::Running || log.contains("Can't bind"))
            return false;
        if (listening(m_port) && (!options.tls || listening(m_tlsPort)))
            return true;
        // Waiting in the event loop lets QProcess take in new output and notice an exit, which the
        // next round checks.
        QTest::qWait(20);
    }
    return false;
}

bool NgircdLauncher::writeConfig(const Options &options)
{
    QString config = QStringLiteral(
        "[Global]\n"
        "Name = %1\n"
        "Info = Velmora test server\n"
        "AdminInfo1 = Velmora tests\n"
        "AdminInfo2 = loopback only\n"
        "AdminEMail = nobody@invalid\n"
        "MotdPhrase = Velmora test server\n"
        "Listen = 127.0.0.1\n"
        "Ports = %2\n"
        "[Limits]\n"
        "MaxConnectionsIP = 0\n"
        "MaxNickLength = 30\n"
        "PingTimeout = %3\n"
        "PongTimeout = %4\n"
        "[Options]\n"
        "PAM = no\n"
        "DNS = no\n"
        "Ident = no\n")
        .arg(serverName(), QString::number(m_port), QString::number(options.pingTimeout),
             QString::number(options.pongTimeout));
    if (options.tls) {
        config += QStringLiteral("[SSL]\nCertFile = %1\nKeyFile = %2\nPorts = %3\n")
                      .arg(options.certFile, options.keyFile, QString::number(m_tlsPort));
    }

    QFile file(m_dir.filePath(QStringLiteral("ngircd.conf")));
    // Each attempt has other ports, so the previous config is overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    file.close();
    return file.setPermissions(readableByAll);
}

// Reading takes the bytes out of the process's buffer, so they are appended to m_output and the
// whole log so far is returned.
QByteArray NgircdLauncher::output()
{
    if (m_process)
        m_output += m_process->readAll();
    return m_output;
}

// Asks politely first and kills after three seconds. Does nothing when no process exists, so
// repeated calls are harmless.
void NgircdLauncher::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
    // Takes the last output before the process object, and its buffer with it, is destroyed.
    output();
    m_process.reset();
}
