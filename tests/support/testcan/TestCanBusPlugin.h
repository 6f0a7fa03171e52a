#pragma once
// The Qt CAN bus plug-in "serversidetest": hands out TestCanBusDevice, a device that reaches the module
// simulator's hub and also delivers what Qt's virtual plug-in cannot. Called on whatever thread asks QCanBus.

#include <QCanBusFactoryV2>
#include <QObject>

class TestCanBusPlugin : public QObject, public QCanBusFactoryV2
{
    Q_OBJECT
    // Qt 5.15's loader looks only for this identifier; the factory it then finds is asked for V2.
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QCanBusFactory" FILE "plugin.json")
    Q_INTERFACES(QCanBusFactoryV2)

public:
    QCanBusDevice* createDevice(const QString& interfaceName, QString* errorMessage) const override;
    QList<QCanBusDeviceInfo> availableDevices(QString* errorMessage) const override;
};
