/*
 * Keeps sensor readings together with a set that tells which of them are present. The setter of a
 * reading stores the value and marks it in m_sensors, so a measured zero voltage differs from one
 * that was not set. The stream operators carry the set and all four values, present or not, so the
 * field order stays the same for any set.
 */
#include "records/SensorsData.h"

#include "records/Stream.h"

const QSet<quint8>& SensorsData::sensors() const
{
    return m_sensors;
}

// Returns the stored number whether or not the reading is present, so ask sensors() first.
float SensorsData::externalSupplyVoltage() const
{
    return m_externalSupplyVoltage;
}

float SensorsData::internalSupplyVoltage() const
{
    return m_internalSupplyVoltage;
}

bool SensorsData::circuitBreaker() const
{
    return m_circuitBreaker;
}

bool SensorsData::batteryCharge() const
{
    return m_batteryCharge;
}

void SensorsData::setExternalSupplyVoltage(float externalSupplyVoltage)
{
    m_sensors.insert(ExternalSupplyVoltage);
    m_externalSupplyVoltage = externalSupplyVoltage;
}

void SensorsData::setInternalSupplyVoltage(float internalSupplyVoltage)
{
    m_sensors.insert(InternalSupplyVoltage);
    m_internalSupplyVoltage = internalSupplyVoltage;
}

void SensorsData::setCircuitBreaker(bool circuitBreaker)
{
    m_sensors.insert(CircuitBreaker);
    m_circuitBreaker = circuitBreaker;
}

void SensorsData::setBatteryCharge(bool batteryCharge)
{
    m_sensors.insert(BatteryCharge);
    m_batteryCharge = batteryCharge;
}

// Replaces the marks alone and leaves the values as they are, which operator>> relies on.
void SensorsData::setSensors(const QSet<quint8>& sensors)
{
    m_sensors = sensors;
}

QDataStream& operator<<(QDataStream& stream, const SensorsData& sensorsData)
{
    // The set goes first, then the values in the order in which operator>> reads them.
    return stream << sensorsData.sensors() << sensorsData.externalSupplyVoltage() << sensorsData.internalSupplyVoltage()
                  << sensorsData.circuitBreaker() << sensorsData.batteryCharge();
}

QDataStream& operator>>(QDataStream& stream, SensorsData& sensorsData)
{
    QSet<quint8> sensors;
    float externalSupplyVoltage = 0.0f;
    float internalSupplyVoltage = 0.0f;
    bool circuitBreaker = false;
    bool batteryCharge = false;
    Stream::read(stream, sensors);
    Stream::read(stream, externalSupplyVoltage);
    Stream::read(stream, internalSupplyVoltage);
    Stream::read(stream, circuitBreaker);
    Stream::read(stream, batteryCharge);
    // The setters mark their readings present; the set read last puts back what the wire said.
    sensorsData.setExternalSupplyVoltage(externalSupplyVoltage);
    sensorsData.setInternalSupplyVoltage(internalSupplyVoltage);
    sensorsData.setCircuitBreaker(circuitBreaker);
    sensorsData.setBatteryCharge(batteryCharge);
    // With only CircuitBreaker in the received set, the four setters leave four marks, and this
    // call brings the set back to that one. Moved before the setters, it would lose its effect.
    sensorsData.setSensors(sensors);
    return stream;
}
