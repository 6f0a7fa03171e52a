#include "hardware/ShortCircuit.h"

#include <QMutexLocker>

ShortCircuit* ShortCircuit::instance()
{
    // Initialised once even when threads ask first at the same time; never destroyed.
    static ShortCircuit* const singleton = new ShortCircuit();
    return singleton;
}

bool ShortCircuit::shortCircuit() const
{
    QMutexLocker locker(&m_mutex);
    return m_shortCircuit;
}

void ShortCircuit::setShortCircuit(bool shortCircuit)
{
    QMutexLocker locker(&m_mutex);
    m_shortCircuit = shortCircuit;
}
