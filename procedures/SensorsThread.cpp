#include "procedures/SensorsThread.h"

#include "hardware/Hardware.h"
#include "hardware/Hubs.h"

SensorsThread::SensorsThread(const SensorsTask& task, QObject* parent)
    : Worker(task, parent)
{
}

bool SensorsThread::validateTask()
{
    return true;
}

bool SensorsThread::procedure()
{
    using Hardware::Hubs::MainUnit;
    QMap<quint8, SensorsData> hubsSensorsData;
    // A hub that fails is left out and the others are still read; a failure's text ends the task all the same.
    // The count is read again for every hub: a task that counts two hubs may end meanwhile.
    for (quint8 hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        bool answered = false;
        float externalSupplyVoltage = 0.0f;
        float internalSupplyVoltage = 0.0f;
        bool circuitBreaker = false;
        bool batteryCharge = false;
        if (!(softResponse(hub, Hardware::SupplyManager::Property::HardwareIdentifier, answered) && answered
              && smSupplyVoltage(hub, externalSupplyVoltage, internalSupplyVoltage, circuitBreaker, batteryCharge)))
            continue;
        SensorsData sensorsData;
        sensorsData.setExternalSupplyVoltage(externalSupplyVoltage);
        sensorsData.setInternalSupplyVoltage(internalSupplyVoltage);
        if (hub == MainUnit)
            sensorsData.setCircuitBreaker(circuitBreaker);
        sensorsData.setBatteryCharge(batteryCharge);
        hubsSensorsData.insert(hub, sensorsData);
    }
    m_report.setHubsSensorsData(hubsSensorsData);
    return m_error.isEmpty();
}
