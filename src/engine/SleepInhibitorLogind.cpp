/*
 * Implements the sleep backend through logind's asynchronous Inhibit call on the system bus. A
 * successful reply carries a file descriptor; a private duplicate is stored under a numeric
 * handle, and release() closes it by that handle. Failures are answered with -1.
 */
#include "SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QHash>
#include <QObject>

#include <fcntl.h>
#include <unistd.h>

namespace {

// systemd-logind keeps an inhibitor lock for as long as we hold the
// descriptor its Inhibit call hands back; closing it releases the lock.
class LogindBackend : public SleepInhibitorBackend
{
public:
    ~LogindBackend() override
    {
        // Gives up the locks whose handles were not released.
        for (int fd : std::as_const(m_fds))
            ::close(fd);
    }

    void acquire(std::function<void(qint64)> done) override
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            // Without a system bus the answer comes before acquire() returns.
            done(-1);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        // Inhibit takes what is blocked, who asks, why, and the mode; "block" holds idle off until
        // the lock goes.
        call << QStringLiteral("idle") << QStringLiteral("Velmora")
             << QStringLiteral("Maintaining IRC connection") << QStringLiteral("block");
        // A missing reply becomes an error after 5000 ms, so the caller still gets its -1.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), &m_context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context,
                         [this, done](QDBusPendingCallWatcher *w) {
                             // Deleted later because the watcher is still emitting its signal.
                             w->deleteLater();
                             QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
                             if (reply.isError() || !reply.value().isValid()) {
                                 done(-1);
                                 return;
                             }
                             // Not inherited by child processes, which would keep the lock.
                             const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
                             if (fd < 0) {
                                 done(-1);
                                 return;
                             }
                             // Handles count up from 1 and are not reused, unlike descriptor
                             // numbers, so an old handle cannot name a newer lock.
                             const qint64 handle = ++m_lastHandle;
                             m_fds.insert(handle, fd);
                             done(handle);
                         });
    }

    void release(qint64 handle) override
    {
        const auto it = m_fds.find(handle);
        // An unknown or already released handle is ignored, which keeps a descriptor from being
        // closed twice.
        if (it == m_fds.end())
            return;
        ::close(it.value());
        m_fds.erase(it);
    }

private:
    QObject m_context; // owns the pending calls: none answers after the backend is gone
    QHash<qint64, int> m_fds;
    qint64 m_lastHandle = 0;
};

} // namespace

// Creating the backend does not touch the bus; that waits for acquire().
std::unique_ptr<SleepInhibitorBackend> SleepInhibitorBackend::createDefault()
{
    return std::make_unique<LogindBackend>();
}
