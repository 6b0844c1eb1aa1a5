/*
 * Runs asynchronous password backends as blocking calls and remembers, per server id, what this
 * run has learnt about the entry. The public calls hand a backend operation to runSync and record
 * its outcome in one shared StoreState. Those recorded states later decide whether a deletion is
 * skipped, refused or sent to the backend. Failures go through report, with one flag for reads and
 * one for writes. The shared state has no lock, so calls belong on one thread.
 */
#include "ServerPasswordStore.h"

#include "KeychainPasswordBackend.h"

#include <QEventLoop>
#include <QHash>
#include <QMessageBox>
#include <QTimer>

#include <optional>

namespace {

// Unknown means not touched in this run, Unreadable that the last read failed. A later successful
// read or write replaces Unreadable; failed writes and deletions leave the state as it was.
enum class EntryState { Unknown, Absent, Present, Unreadable };

struct StoreState
{
    std::unique_ptr<PasswordBackend> backend;
    std::function<void(const QString&)> reporter;
    QHash<QString, EntryState> entries;
    bool readFailureReported = false;
    bool writeFailureReported = false;
    int timeoutMs = 15000; // long enough for the desktop's unlock prompt
};

StoreState& state()
{
    static StoreState s;
    return s;
}

// Created on first use, so a backend set beforehand keeps the keychain one from being made; after
// setBackend(nullptr) the next call builds it again.
PasswordBackend& backend()
{
    StoreState& s = state();
    if (!s.backend)
        s.backend = std::make_unique<KeychainPasswordBackend>(QStringLiteral("Velmora"));
    return *s.backend;
}

void showWarning(const QString& message)
{
    // Not modal: the report must not hold up the connection it is part of.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Passwords"), message, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("passwordStoreWarning"));
    // The box has no parent to delete it, so it frees itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // Closing the main window still ends the program while the box is up.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->show();
}

// The flag is set before the reporter runs, so a failure met while reporting cannot report itself
// again.
void report(bool* reported, const QString& message)
{
    if (*reported)
        return;
    *reported = true;
    StoreState& s = state();
    if (s.reporter)
        s.reporter(message);
    else
        showWarning(message);
}

QString failureDetail(const PasswordBackend::Result& result)
{
    return result.error.isEmpty() ? QStringLiteral("no answer in time") : result.error;
}

void reportReadFailure(const PasswordBackend::Result& result)
{
    report(&state().readFailureReported,
           QStringLiteral("The saved server passwords could not be read from the system keychain (%1). "
                          "They are left untouched; connections in this session go without them.")
               .arg(failureDetail(result)));
}

void reportWriteFailure(const PasswordBackend::Result& result)
{
    report(&state().writeFailureReported,
           QStringLiteral("A server password could not be saved to the system keychain (%1). "
                          "It has not been kept.")
               .arg(failureDetail(result)));
}

using Start = std::function<void(QObject* context, PasswordBackend::Done done)>;

// Runs one backend operation to its end or to the time-out.
PasswordBackend::Result runSync(const Start& start)
{
    QEventLoop loop;
    std::optional<PasswordBackend::Result> result;
    start(&loop, [&result, &loop](const PasswordBackend::Result& r) {
        if (result)
            return;
        result = r;
        loop.quit();
    });
    // A backend may answer inside start. quit() has no effect on a loop that is not yet running,
    // so entering exec() then would wait out the whole timer.
    if (!result) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(state().timeoutMs);
        // Timers and sockets are still served here, so other program code can run before this call
        // returns.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Callers rely on a default Result meaning Failed with no error text, which failureDetail
    // words as a time-out.
    return result.value_or(PasswordBackend::Result{});
}

EntryState entryState(const QString& id)
{
    return state().entries.value(id, EntryState::Unknown);
}

bool deleteEntry(const QString& id)
{
    const PasswordBackend::Result result =
        runSync([&id](QObject* context, PasswordBackend::Done done) { backend().remove(id, context, done); });
    // NotFound counts as success, since the entry is gone either way.
    if (result.status == PasswordBackend::Status::Failed) {
        reportWriteFailure(result);
        return false;
    }
    state().entries.insert(id, EntryState::Absent);
    return true;
}

} // namespace

QString ServerPasswordStore::password(const QString& id, bool* ok)
{
    const PasswordBackend::Result result =
        runSync([&id](QObject* context, PasswordBackend::Done done) { backend().read(id, context, done); });
    if (ok)
        *ok = result.status != PasswordBackend::Status::Failed;
    switch (result.status) {
    case PasswordBackend::Status::Ok:
        // An empty stored secret counts as Absent, so a later setPassword with an empty string
        // returns true without a backend call.
        state().entries.insert(id, result.secret.isEmpty() ? EntryState::Absent : EntryState::Present);
        return result.secret;
    case PasswordBackend::Status::NotFound:
        state().entries.insert(id, EntryState::Absent);
        return QString();
    case PasswordBackend::Status::Failed:
        break;
    }
    state().entries.insert(id, EntryState::Unreadable);
    reportReadFailure(result);
    return QString();
}

bool ServerPasswordStore::setPassword(const QString& id, const QString& password)
{
    if (password.isEmpty()) {
        switch (entryState(id)) {
        case EntryState::Absent:
            return true;
        case EntryState::Present:
            return deleteEntry(id);
        case EntryState::Unknown:
        case EntryState::Unreadable:
            return false; // an entry this run has not seen is never deleted
        }
        return false;
    }
    // A non-empty password is written whatever the recorded state, even over an Unreadable entry.
    const PasswordBackend::Result result = runSync([&id, &password](QObject* context, PasswordBackend::Done done) {
        backend().write(id, password, context, done);
    });
    if (result.status != PasswordBackend::Status::Ok) {
        reportWriteFailure(result);
        return false;
    }
    state().entries.insert(id, EntryState::Present);
    return true;
}

// Unlike setPassword with an empty string, this also deletes an entry that is still Unknown.
bool ServerPasswordStore::removePassword(const QString& id)
{
    switch (entryState(id)) {
    case EntryState::Absent:
        return true;
    case EntryState::Unreadable:
        return false; // its secret could not be carried anywhere: keep it
    case EntryState::Unknown:
    case EntryState::Present:
        break;
    }
    return deleteEntry(id);
}

void ServerPasswordStore::setBackend(std::unique_ptr<PasswordBackend> replacement)
{
    StoreState& s = state();
    s.backend = std::move(replacement);
    // The states describe the old store; a leftover Absent would make removePassword skip an entry
    // the new one holds.
    s.entries.clear();
    s.readFailureReported = false;
    s.writeFailureReported = false;
}

void ServerPasswordStore::setFailureReporter(std::function<void(const QString&)> reporter)
{
    state().reporter = std::move(reporter);
}

int ServerPasswordStore::timeout()
{
    return state().timeoutMs;
}

void ServerPasswordStore::setTimeout(int milliseconds)
{
    state().timeoutMs = milliseconds;
}
