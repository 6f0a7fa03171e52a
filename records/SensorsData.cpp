#include "records/SensorsData.h"

#include <QDataStream>

namespace {
namespace Sensor {
constexpr quint8 ExternalSupplyVoltage = 0;
constexpr quint8 InternalSupplyVoltage = 1;
constexpr quint8 CircuitBreaker = 2;
constexpr quint8 BatteryCharge = 3;
} // namespace Sensor
} // namespace

void SensorsData::setExternalSupplyVoltage(float externalSupplyVoltage)
{
    m_sensors.insert(Sensor::ExternalSupplyVoltage);
    m_externalSupplyVoltage = externalSupplyVoltage;
}

void SensorsData::setInternalSupplyVoltage(float internalSupplyVoltage)
{
    m_sensors.insert(Sensor::InternalSupplyVoltage);
    m_internalSupplyVoltage = internalSupplyVoltage;
}

void SensorsData::setCircuitBreaker(bool circuitBreaker)
{
    m_sensors.insert(Sensor::CircuitBreaker);
    m_circuitBreaker = circuitBreaker;
}

void SensorsData::setBatteryCharge(bool batteryCharge)
{
    m_sensors.insert(Sensor::BatteryCharge);
    m_batteryCharge = batteryCharge;
}

void SensorsData::setSensors(const QSet<quint8>& sensors)
{
    m_sensors = sensors;
}

QDataStream& operator<<(QDataStream& stream, const SensorsData& sensorsData)
{
    return stream << sensorsData.sensors() << sensorsData.externalSupplyVoltage()
                  << sensorsData.internalSupplyVoltage() << sensorsData.circuitBreaker()
                  << sensorsData.batteryCharge();
}

QDataStream& operator>>(QDataStream& stream, SensorsData& sensorsData)
{
    QSet<quint8> sensors;
    float externalSupplyVoltage = 0.0f;
    float internalSupplyVoltage = 0.0f;
    bool circuitBreaker = false;
    bool batteryCharge = false;
    stream >> sensors >> externalSupplyVoltage >> internalSupplyVoltage >> circuitBreaker >> batteryCharge;
    sensorsData.setExternalSupplyVoltage(externalSupplyVoltage);
    sensorsData.setInternalSupplyVoltage(internalSupplyVoltage);
    sensorsData.setCircuitBreaker(circuitBreaker);
    sensorsData.setBatteryCharge(batteryCharge);
    // Last, so that the set is exactly what was on the wire although the setters ran.
    sensorsData.setSensors(sensors);
    return stream;
}
