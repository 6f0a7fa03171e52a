#pragma once
// One hub's supply readings and the set of readings present; a plain value.
// Not shared by itself: copies travel between threads.

#include <QSet>
#include <QtGlobal>

class QDataStream;

class SensorsData
{
public:
    SensorsData() = default;

    const QSet<quint8>& sensors() const { return m_sensors; }
    float externalSupplyVoltage() const { return m_externalSupplyVoltage; }
    float internalSupplyVoltage() const { return m_internalSupplyVoltage; }
    bool circuitBreaker() const { return m_circuitBreaker; }
    bool batteryCharge() const { return m_batteryCharge; }

    void setExternalSupplyVoltage(float externalSupplyVoltage);
    void setInternalSupplyVoltage(float internalSupplyVoltage);
    void setCircuitBreaker(bool circuitBreaker);
    void setBatteryCharge(bool batteryCharge);
    void setSensors(const QSet<quint8>& sensors);

private:
    QSet<quint8> m_sensors;
    float m_externalSupplyVoltage = 0.0f;
    float m_internalSupplyVoltage = 0.0f;
    bool m_circuitBreaker = false;
    bool m_batteryCharge = false;
};

QDataStream& operator<<(QDataStream& stream, const SensorsData& sensorsData);
QDataStream& operator>>(QDataStream& stream, SensorsData& sensorsData);
