/*
 * Keeps one conversion factor per receiver in a hash shared by the whole program, with a mutex
 * around each access. usable() stands apart: it touches no shared state and takes no lock.
 */
#include "hardware/Factors.h"

#include <QMutexLocker>

#include <cmath>

Factors* Factors::instance()
{
    // Initialised once even when threads ask first at the same time; never destroyed.
    static Factors* const singleton = new Factors();
    return singleton;
}

bool Factors::usable(float factor)
{
    return std::isfinite(factor) && factor != 0.0f;
}

void Factors::clearHardwareIdentifiersFactors()
{
    QMutexLocker locker(&m_mutex);
    m_hardwareIdentifiersFactors.clear();
}

void Factors::addHardwareIdentifierFactor(quint8 hardwareIdentifier, float factor)
{
    QMutexLocker locker(&m_mutex);
    // Stored as given, without asking usable(), so the caller has to check the factor first.
    m_hardwareIdentifiersFactors.insert(hardwareIdentifier, factor);
}

bool Factors::hardwareIdentifierFactor(quint8 hardwareIdentifier, float& factor) const
{
    QMutexLocker locker(&m_mutex);
    const auto found = m_hardwareIdentifiersFactors.constFind(hardwareIdentifier);
    if (found == m_hardwareIdentifiersFactors.constEnd())
        return false;
    factor = found.value();
    return true;
}
