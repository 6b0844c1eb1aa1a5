/*
 * Builds a small certificate set by running openssl step by step in a temporary directory, then
 * loads the results as Qt objects. generate() must succeed before the certificate and key getters
 * return anything usable; the first step that fails leaves its reason in the error string.
 * TrustedCaScope is separate: it swaps the process-wide default TLS configuration for one that
 * trusts a given CA and puts the old one back when destroyed.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// One config serves each command that needs one, and -extensions picks the section. The [dn]
// section is empty because the subject comes from -subj. Of the two localhost certificates, only
// the self-signed one may also sign certificates, since it has to vouch for itself.
const char extensions[] = R"([req]
distinguished_name = dn
[dn]
[ca_ext]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server_ext]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost
[self_ext]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyCertSign
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost
)";

const QFileDevice::Permissions worldReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// A file that cannot be opened gives empty bytes, from which Qt builds a null certificate or key;
// load() catches that.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool TestCertificates::generate()
{
    m_openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (m_openssl.isEmpty()) {
        m_error = QStringLiteral("openssl not found: install it (scripts/install-deps.sh)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory: %1").arg(m_dir.errorString());
        return false;
    }
    QFile::setPermissions(m_dir.path(), worldReadable | QFileDevice::ExeOwner
                                            | QFileDevice::ExeGroup | QFileDevice::ExeOther);

    QFile config(path(QStringLiteral("openssl.cnf")));
    if (!config.open(QIODevice::WriteOnly) || config.write(extensions) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(config.fileName());
        return false;
    }
    // Closing flushes the text, so the openssl processes started below read the whole config.
    config.close();

    const QString cnf = config.fileName();
    const auto newKey = [this](const QString &file) {
        return openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
                        QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                        QStringLiteral("-out"), path(file)});
    };
    // -x509 makes req write a finished certificate signed with the given key instead of a signing
    // request. It is valid for two days.
    const auto selfSigned = [&](const QString &key, const QString &cert, const QString &subject,
                                const QString &section) {
        return openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"),
                        QStringLiteral("-key"), path(key), QStringLiteral("-out"), path(cert),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), subject,
                        QStringLiteral("-config"), cnf, QStringLiteral("-extensions"), section});
    };

    // The chain stops at the first failure, so m_error describes that command. Order matters: each
    // key exists before the certificate made from it, and the CA's key and certificate exist
    // before they sign the server's request.
    const bool ok = newKey(QStringLiteral("ca.key"))
        && selfSigned(QStringLiteral("ca.key"), QStringLiteral("ca.pem"),
                      QStringLiteral("/CN=Velmora Test CA"), QStringLiteral("ca_ext"))
        && newKey(QStringLiteral("server.key"))
        && openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-key"),
                    serverKeyFile(), QStringLiteral("-out"), path(QStringLiteral("server.csr")),
                    QStringLiteral("-subj"), QStringLiteral("/CN=Velmora Test Server"),
                    QStringLiteral("-config"), cnf})
        && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    path(QStringLiteral("server.csr")), QStringLiteral("-CA"), caFile(),
                    QStringLiteral("-CAkey"), path(QStringLiteral("ca.key")),
                    QStringLiteral("-set_serial"), QStringLiteral("2"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-out"), serverCertFile(),
                    QStringLiteral("-extfile"), cnf, QStringLiteral("-extensions"),
                    QStringLiteral("server_ext")})
        && newKey(QStringLiteral("self.key"))
        && selfSigned(QStringLiteral("self.key"), QStringLiteral("self.pem"),
                      QStringLiteral("/CN=Velmora Self-Signed"), QStringLiteral("self_ext"));
    if (!ok)
        return false;

    // Runs after the last command so that all the files are covered, including keys that openssl
    // may create readable by their owner only.
    const QStringList files = QDir(m_dir.path()).entryList(QDir::Files);
    for (const QString &file : files)
        QFile::setPermissions(path(file), worldReadable);
    return load();
}

// Succeeds only if openssl ends normally with exit code 0 within 30 seconds. On failure the error
// holds the arguments, the merged output and QProcess's own message, which is what explains a
// program that could not be started.
bool TestCertificates::openssl(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_openssl, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1 failed: %2")
                      .arg(arguments.join(QLatin1Char(' ')),
                           QString::fromLocal8Bit(process.readAll()) + process.errorString());
        return false;
    }
    return true;
}

bool TestCertificates::load()
{
    m_ca = QSslCertificate(readFile(caFile()));
    m_server = QSslCertificate(readFile(serverCertFile()));
    // QSslKey has to be told the algorithm; it must match the EC keys that generate() asks for.
    m_serverKey = QSslKey(readFile(serverKeyFile()), QSsl::Ec);
    m_self = QSslCertificate(readFile(selfSignedCertFile()));
    m_selfKey = QSslKey(readFile(selfSignedKeyFile()), QSsl::Ec);
    if (m_ca.isNull() || m_server.isNull() || m_serverKey.isNull() || m_self.isNull()
        || m_selfKey.isNull()) {
        m_error = QStringLiteral("the generated certificates or keys do not load");
        return false;
    }
    return true;
}

// The old configuration is saved before anything changes, and the new one is a copy of it with
// only the CA list replaced. Nested scopes must end in reverse order, or an outer one's
// configuration is not the last restored.
TrustedCaScope::TrustedCaScope(const QSslCertificate &ca)
    : m_saved(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration config = m_saved;
    config.setCaCertificates({ca});
    QSslConfiguration::setDefaultConfiguration(config);
}

TrustedCaScope::~TrustedCaScope()
{
    QSslConfiguration::setDefaultConfiguration(m_saved);
}
