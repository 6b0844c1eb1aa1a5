#pragma once

#include "PasswordBackend.h"

// The desktop's credential store through QtKeychain: the Secret Service on
// Linux, the Keychain on macOS. Its clear-text fallback stays off.
class KeychainPasswordBackend : public PasswordBackend
{
public:
    explicit KeychainPasswordBackend(const QString& service);

    void read(const QString& account, QObject* context, Done done) override;
    void write(const QString& account, const QString& secret, QObject* context, Done done) override;
    void remove(const QString& account, QObject* context, Done done) override;

private:
    QString m_service;
};
