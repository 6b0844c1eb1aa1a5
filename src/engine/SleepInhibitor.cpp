/*
 * Matches an inhibition that may be granted late with a caller who may have changed their mind.
 * m_wanted holds the latest wish, m_pending an unanswered request and m_handle what is held.
 */
#include "SleepInhibitor.h"

SleepInhibitor::SleepInhibitor(QObject *parent)
    : SleepInhibitor(SleepInhibitorBackend::createDefault(), parent)
{
}

SleepInhibitor::SleepInhibitor(std::unique_ptr<SleepInhibitorBackend> backend, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_alive(std::make_shared<bool>(true))
{
}

SleepInhibitor::~SleepInhibitor()
{
    *m_alive = false;
    release();
}

void SleepInhibitor::acquire()
{
    m_wanted = true;
    // acquire, release, acquire during one pending request sends no second one; the wish is
    // renewed and the single answer is kept.
    if (!m_backend || isHeld() || m_pending)
        return;
    // Set before the call, since the backend may answer from inside it.
    m_pending = true;
    std::weak_ptr<bool> alive = m_alive;
    m_backend->acquire([this, alive](qint64 handle) {
        if (alive.expired() || !*alive.lock())
            return;
        m_pending = false;
        if (handle < 0)
            return; // the next acquire() asks again
        if (!m_wanted || isHeld()) {
            // Released while the answer was on its way.
            m_backend->release(handle);
            return;
        }
        m_handle = handle;
    });
}

void SleepInhibitor::release()
{
    m_wanted = false;
    if (!isHeld())
        return;
    const qint64 handle = m_handle;
    m_handle = -1;
    m_backend->release(handle);
}
