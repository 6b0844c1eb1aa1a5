#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

// Throw-away certificates made with the openssl command at test time
// (EC P-256 keys, so it takes milliseconds):
//  - a test CA;
//  - a server certificate signed by it for DNS:localhost only (no IP entry,
//    so connecting to 127.0.0.1 is a host-name mismatch);
//  - a self-signed certificate for DNS:localhost, trusted by nobody.
// The files are world-readable: ngircd reads them after dropping to "nobody".
class TestCertificates
{
public:
    TestCertificates() = default;

    // False with errorString() when openssl is missing or fails.
    bool generate();
    QString errorString() const { return m_error; }

    QString caFile() const { return path(QStringLiteral("ca.pem")); }
    QString serverCertFile() const { return path(QStringLiteral("server.pem")); }
    QString serverKeyFile() const { return path(QStringLiteral("server.key")); }
    QString selfSignedCertFile() const { return path(QStringLiteral("self.pem")); }
    QString selfSignedKeyFile() const { return path(QStringLiteral("self.key")); }

    QSslCertificate ca() const { return m_ca; }
    QSslCertificate serverCertificate() const { return m_server; }
    QSslKey serverKey() const { return m_serverKey; }
    QSslCertificate selfSignedCertificate() const { return m_self; }
    QSslKey selfSignedKey() const { return m_selfKey; }

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    bool openssl(const QStringList &arguments);
    bool load();

    QTemporaryDir m_dir;
    QString m_openssl;
    QString m_error;
    QSslCertificate m_ca;
    QSslCertificate m_server;
    QSslKey m_serverKey;
    QSslCertificate m_self;
    QSslKey m_selfKey;
};

// While it lives, every new QSslSocket trusts the given CA (and only it);
// the previous default configuration comes back when it goes.
class TrustedCaScope
{
public:
    explicit TrustedCaScope(const QSslCertificate &ca);
    ~TrustedCaScope();
    TrustedCaScope(const TrustedCaScope &) = delete;
    TrustedCaScope &operator=(const TrustedCaScope &) = delete;

private:
    QSslConfiguration m_saved;
};
