/*
 * Turns each store operation into one QKeychain job: the method creates the job for m_service,
 * startJob applies the common settings and starts it, and resultOf translates the finished job's
 * error. The outcome arrives through `done`, not through a return value.
 */
#include "KeychainPasswordBackend.h"

#include <qt6keychain/keychain.h>

#include <QObject>

namespace {

// A missing entry gets its own status because callers must tell "no password" from a store that
// could not answer; the error text is filled in for the latter alone.
PasswordBackend::Result resultOf(const QKeychain::Job* job)
{
    PasswordBackend::Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = PasswordBackend::Status::Ok;
        break;
    case QKeychain::EntryNotFound:
        result.status = PasswordBackend::Status::NotFound;
        break;
    default:
        result.status = PasswordBackend::Status::Failed;
        result.error = job->errorString();
        break;
    }
    return result;
}

// Jobs delete themselves once finished; a job that outlives its caller's
// wait finds its connection gone with the context.
void startJob(QKeychain::Job* job, const QString& account, QObject* context,
              const std::function<void(const QKeychain::Job*)>& finished)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    QObject::connect(job, &QKeychain::Job::finished, context, finished);
    job->start();
}

} // namespace

KeychainPasswordBackend::KeychainPasswordBackend(const QString& service)
    : m_service(service)
{
}

void KeychainPasswordBackend::read(const QString& account, QObject* context, Done done)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    // The typed pointer is captured because textData() belongs to ReadPasswordJob, not to the Job
    // base handed to the callback; it is still valid here since auto-deletion is deferred until
    // after the signal.
    startJob(job, account, context, [job, done](const QKeychain::Job*) {
        Result result = resultOf(job);
        if (result.status == Status::Ok)
            result.secret = job->textData();
        done(result);
    });
}

void KeychainPasswordBackend::write(const QString& account, const QString& secret, QObject* context, Done done)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(secret);
    startJob(job, account, context, [done](const QKeychain::Job* finished) { done(resultOf(finished)); });
}

void KeychainPasswordBackend::remove(const QString& account, QObject* context, Done done)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    startJob(job, account, context, [done](const QKeychain::Job* finished) { done(resultOf(finished)); });
}
