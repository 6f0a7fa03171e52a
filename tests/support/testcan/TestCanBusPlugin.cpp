/*
 * Gives each caller a new device without a parent, and lists can0 as the one interface; a caller's
 * error text is cleared, as neither call fails.
 */
#include "TestCanBusPlugin.h"

#include "TestCanBusDevice.h"

QCanBusDevice* TestCanBusPlugin::createDevice(const QString& interfaceName, QString* errorMessage) const
{
    if (errorMessage != nullptr)
        errorMessage->clear();
    return new TestCanBusDevice(interfaceName);
}

QList<QCanBusDeviceInfo> TestCanBusPlugin::availableDevices(QString* errorMessage) const
{
    if (errorMessage != nullptr)
        errorMessage->clear();
    return {TestCanBusDevice::deviceInfo(QStringLiteral("can0"))};
}
