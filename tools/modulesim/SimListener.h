#pragma once
// A CAN device of the test's own on the simulator's hub (Qt's "virtualcan" or the test plug-in): writes
// frames and keeps what it hears, batch by batch. Lives on the thread that created it; use it only there.

#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QList>
#include <QObject>

#include <memory>

class SimListener : public QObject
{
    Q_OBJECT

public:
    explicit SimListener(const QString& plugin = QStringLiteral("virtualcan"),
                         const QString& interfaceName = QStringLiteral("can0"));
    ~SimListener() override;

    // Null when the plug-in could not make a device.
    QCanBusDevice* device() const { return m_device.get(); }
    // Connects and waits for ConnectedState.
    bool connectDevice(int timeout = 3000);
    bool write(const QCanBusFrame& frame);

    QList<QCanBusFrame> frames() const { return m_frames; }
    // Sizes of the framesReceived batches, in order.
    QList<int> batches() const { return m_batches; }
    // Waits, serving events, until that many frames have been heard in all.
    bool waitForFrames(int count, int timeout = 1000);
    void clear();

private:
    void on_framesReceived();

    std::unique_ptr<QCanBusDevice> m_device;
    QList<QCanBusFrame> m_frames;
    QList<int> m_batches;
};
