#pragma once
// One hub's supply readings and the set of the readings that are present; readers go by the set, not the values.
// A plain value; any thread.

#include <QDataStream>
#include <QSet>

class SensorsData
{
public:
    // Ids of the readings in the set.
    enum Sensor : quint8 {
        ExternalSupplyVoltage = 0,
        InternalSupplyVoltage = 1,
        CircuitBreaker = 2,
        BatteryCharge = 3,
    };

    SensorsData() = default;

    const QSet<quint8>& sensors() const;
    float externalSupplyVoltage() const;
    float internalSupplyVoltage() const;
    bool circuitBreaker() const;
    bool batteryCharge() const;

    // Each value setter also marks its reading present; none ever removes an id.
    void setExternalSupplyVoltage(float externalSupplyVoltage);
    void setInternalSupplyVoltage(float internalSupplyVoltage);
    void setCircuitBreaker(bool circuitBreaker);
    void setBatteryCharge(bool batteryCharge);
    // Replaces the whole set and leaves the values as they are.
    void setSensors(const QSet<quint8>& sensors);

private:
    QSet<quint8> m_sensors;
    float m_externalSupplyVoltage = 0.0f;
    float m_internalSupplyVoltage = 0.0f;
    bool m_circuitBreaker = false; // true: closed, not tripped
    bool m_batteryCharge = false;
};

QDataStream& operator<<(QDataStream& stream, const SensorsData& sensorsData);
// The result is exactly what was on the wire: the values as read and the set as read.
QDataStream& operator>>(QDataStream& stream, SensorsData& sensorsData);
