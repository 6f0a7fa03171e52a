#include "hardware/Support.h"

#include <QMutexLocker>

Support* Support::instance()
{
    // Initialised once even when threads ask first at the same time; never destroyed.
    static Support* const singleton = new Support();
    return singleton;
}

bool Support::ROff() const
{
    QMutexLocker locker(&m_mutex);
    return m_ROff;
}

void Support::setROff(bool ROff)
{
    QMutexLocker locker(&m_mutex);
    m_ROff = ROff;
}
