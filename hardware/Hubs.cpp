/*
 * Keeps one process-wide hub count behind a mutex, together with a counter of running two-hub
 * tasks that overrides the stored count while it is above zero.
 */
#include "hardware/Hubs.h"

#include <QMutexLocker>

namespace {
constexpr quint8 TwoHubs = 2;
} // namespace

Hubs* Hubs::instance()
{
    // Initialised once even when threads ask first at the same time; never destroyed.
    static Hubs* const singleton = new Hubs();
    return singleton;
}

quint8 Hubs::hubs() const
{
    QMutexLocker locker(&m_mutex);
    return m_twoHubsTasks > 0 ? TwoHubs : m_hubs;
}

void Hubs::setHubs(quint8 hubs)
{
    QMutexLocker locker(&m_mutex);
    m_hubs = hubs;
}

bool Hubs::extended() const
{
    QMutexLocker locker(&m_mutex);
    // Repeats the test of hubs() instead of calling it: the mutex is not recursive, so locking it
    // again here would deadlock.
    return (m_twoHubsTasks > 0 ? TwoHubs : m_hubs) != 1;
}

void Hubs::beginTwoHubs()
{
    QMutexLocker locker(&m_mutex);
    ++m_twoHubsTasks;
}

void Hubs::endTwoHubs()
{
    QMutexLocker locker(&m_mutex);
    if (m_twoHubsTasks > 0)
        --m_twoHubsTasks;
}
