#pragma once

#include <QObject>

#include <functional>
#include <memory>

// How the platform is asked not to idle-sleep. acquire() answers through
// `done` with a handle (>= 0) or -1, possibly later; it must never block.
class SleepInhibitorBackend
{
public:
    virtual ~SleepInhibitorBackend() = default;
    virtual void acquire(std::function<void(qint64 handle)> done) = 0;
    virtual void release(qint64 handle) = 0;

    // The platform's own: logind on Linux, IOKit on macOS.
    static std::unique_ptr<SleepInhibitorBackend> createDefault();
};

// Holds at most one idle-sleep inhibition while the connection is up.
// A failed request leaves nothing held, so the next acquire() tries again.
class SleepInhibitor : public QObject
{
    Q_OBJECT

public:
    explicit SleepInhibitor(QObject *parent = nullptr);
    SleepInhibitor(std::unique_ptr<SleepInhibitorBackend> backend, QObject *parent = nullptr);
    ~SleepInhibitor() override;

    void acquire();
    void release();
    bool isHeld() const { return m_handle >= 0; }
    bool isPending() const { return m_pending; }

private:
    std::unique_ptr<SleepInhibitorBackend> m_backend;
    std::shared_ptr<bool> m_alive;
    qint64 m_handle = -1;
    bool m_pending = false;
    bool m_wanted = false;
};
