#pragma once
// The latest supply readings of each hub, written by the workers and read by the main thread.
// Any thread may call it; each accessor takes the lock once, so a reader never sees a half-written reading.

#include "records/SensorsData.h"

#include <QMap>
#include <QMutex>
#include <QtGlobal>

class Sensors
{
public:
    static Sensors* instance();

    // A copy, taken under the lock.
    QMap<quint8, SensorsData> hubsSensorsData() const;
    void reset(quint8 hub);
    // Each creates the hub's entry when it is absent.
    void setExternalSupplyVoltage(quint8 hub, float externalSupplyVoltage);
    void setInternalSupplyVoltage(quint8 hub, float internalSupplyVoltage);
    void setCircuitBreaker(quint8 hub, bool circuitBreaker);
    void setBatteryCharge(quint8 hub, bool batteryCharge);

private:
    Sensors() = default;
    Q_DISABLE_COPY(Sensors)

    mutable QMutex m_mutex;
    QMap<quint8, SensorsData> m_hubsSensorsData;
};
