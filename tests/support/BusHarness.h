#pragma once
// Runs a thread of the module link in-process against the module simulator, routed as the dispatcher
// routes it: a "virtualcan" device writes the thread's frames and hands it every received batch of data
// frames. Main thread only; the thread under test reaches it through a blocking queued connection.

#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class ModuleSim;
class Thread;

class BusHarness : public QObject
{
    Q_OBJECT

public:
    // One data frame as it reached the device, with its arrival time in ms on the harness's clock.
    struct Arrival
    {
        double time;
        QCanBusFrame frame;
    };

    BusHarness();
    ~BusHarness() override;

    // After ModuleSim::start(): connects the device and waits until the simulator has seen it connect.
    bool connectDevice(ModuleSim& sim, int timeout = 3000);
    // Starts the thread with the routing in place and serves events until it has finished; false when it
    // has not finished in time (it is then left attached, so that it can still end).
    bool run(Thread* thread, int timeout = 10000);
    // Writes are not performed and report false, as for a frame the device refuses.
    void setRefuseWrites(bool refuse) { m_refuseWrites = refuse; }

    QList<Arrival> arrivals() const { return m_arrivals; }
    double elapsed() const;
    void clear() { m_arrivals.clear(); }

private:
    void on_writeCanBusFrame(const QCanBusFrame& frame);
    void on_framesReceived();

    std::unique_ptr<QCanBusDevice> m_device;
    QPointer<Thread> m_thread;
    bool m_refuseWrites = false;
    QList<Arrival> m_arrivals;
    qint64 m_start;
};
