#include "hardware/Hubs.h"

#include <QMutexLocker>

Hubs* Hubs::instance()
{
    // Initialised once even when threads ask first at the same time; never destroyed.
    static Hubs* const singleton = new Hubs();
    return singleton;
}

quint8 Hubs::hubs() const
{
    QMutexLocker locker(&m_mutex);
    return m_hubs;
}

void Hubs::setHubs(quint8 hubs)
{
    QMutexLocker locker(&m_mutex);
    m_hubs = hubs;
}

bool Hubs::extended() const
{
    QMutexLocker locker(&m_mutex);
    return m_hubs != 1;
}
