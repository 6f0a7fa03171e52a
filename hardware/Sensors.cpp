/*
 * Keeps the latest supply readings per hub in one map under one mutex. Setters change a single
 * reading of a hub's entry, and hubsSensorsData() hands out a snapshot of all hubs.
 */
#include "hardware/Sensors.h"

#include <QMutexLocker>

Sensors* Sensors::instance()
{
    // Initialised once even when threads ask first at the same time; never destroyed.
    static Sensors* const singleton = new Sensors();
    return singleton;
}

QMap<quint8, SensorsData> Sensors::hubsSensorsData() const
{
    QMutexLocker locker(&m_mutex);
    // Later writes do not reach the returned map, so the caller can go through it without the
    // lock.
    return m_hubsSensorsData;
}

void Sensors::reset(quint8 hub)
{
    QMutexLocker locker(&m_mutex);
    // Drops the whole entry, so the hub is missing from later snapshots until a setter adds it
    // again; an absent hub is no error.
    m_hubsSensorsData.remove(hub);
}

void Sensors::setExternalSupplyVoltage(quint8 hub, float externalSupplyVoltage)
{
    QMutexLocker locker(&m_mutex);
    m_hubsSensorsData[hub].setExternalSupplyVoltage(externalSupplyVoltage);
}

void Sensors::setInternalSupplyVoltage(quint8 hub, float internalSupplyVoltage)
{
    QMutexLocker locker(&m_mutex);
    m_hubsSensorsData[hub].setInternalSupplyVoltage(internalSupplyVoltage);
}

void Sensors::setCircuitBreaker(quint8 hub, bool circuitBreaker)
{
    QMutexLocker locker(&m_mutex);
    m_hubsSensorsData[hub].setCircuitBreaker(circuitBreaker);
}

void Sensors::setBatteryCharge(quint8 hub, bool batteryCharge)
{
    QMutexLocker locker(&m_mutex);
    m_hubsSensorsData[hub].setBatteryCharge(batteryCharge);
}
