#pragma once

#include <QString>

#include <functional>

class QObject;

// One credential store as ServerPasswordStore sees it: asynchronous
// operations on the secret filed under an account name.
class PasswordBackend
{
public:
    enum class Status { Ok, NotFound, Failed };
    struct Result
    {
        Status status = Status::Failed;
        QString secret;
        QString error; // never holds the secret
    };
    using Done = std::function<void(const Result&)>;

    virtual ~PasswordBackend() = default;

    // Each calls `done` once, at once or later from the event loop; a call
    // due after `context` is destroyed must be dropped.
    virtual void read(const QString& account, QObject* context, Done done) = 0;
    virtual void write(const QString& account, const QString& secret, QObject* context, Done done) = 0;
    virtual void remove(const QString& account, QObject* context, Done done) = 0;
};
