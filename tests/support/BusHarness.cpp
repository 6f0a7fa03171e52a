/*
 * Carries frames between a thread under test and a virtual CAN device, and notes when each data
 * frame arrived. connectDevice() must succeed before run(), which starts the thread and serves
 * events on the calling thread. Meanwhile each frame the thread emits is written and the result
 * handed back, and received batches go into the thread's buffer.
 */
#include "BusHarness.h"

#include "ModuleSim.h"

#include "hardware/Thread.h"

#include <QCanBus>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <memory>

// Frames cross from the thread under test to us through a queued call.
Q_DECLARE_METATYPE(QCanBusFrame)

namespace {

// One clock for the whole process, started on first use; each harness subtracts its own m_start.
qint64 clockNow()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}

// Serves events until the condition holds; woken by the given signal or at the deadline.
template <typename Sender, typename Signal, typename Condition>
bool serveUntil(const Sender* sender, Signal signal, Condition condition, const QDeadlineTimer& deadline)
{
    // The condition is tested before each wait and after each wake, so a signal that comes too
    // early only starts another round.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QObject::connect(sender, signal, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(qMax<qint64>(1, deadline.remainingTime())), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

BusHarness::BusHarness()
    : m_start(clockNow())
{
    qRegisterMetaType<QCanBusFrame>();
}

BusHarness::~BusHarness()
{
    if (m_device) {
        // Cut first, so that closing the device cannot call back into a harness being destroyed.
        m_device->disconnect(this);
        m_device->disconnectDevice();
    }
}

bool BusHarness::connectDevice(ModuleSim& sim, int timeout)
{
    // Counted before the device exists, so the wait below is for this connection and not an
    // earlier one.
    const int before = sim.connections();
    QString error;
    m_device.reset(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), QStringLiteral("can0"), &error));
    if (!m_device || !m_device->connectDevice())
        return false;
    connect(m_device.get(), &QCanBusDevice::framesReceived, this, &BusHarness::on_framesReceived);
    const QDeadlineTimer deadline(timeout);
    QCanBusDevice* device = m_device.get();
    if (!serveUntil(device, &QCanBusDevice::stateChanged,
                    [device] { return device->state() == QCanBusDevice::ConnectedState; }, deadline))
        return false;
    return sim.waitForConnection(before + 1, int(qMax<qint64>(1, deadline.remainingTime())));
}

bool BusHarness::run(Thread* thread, int timeout)
{
    // A thread that outran an earlier run() may still be attached.
    if (m_thread != nullptr)
        m_thread->disconnect(this);
    m_thread = thread;
    // The emitting thread sleeps until the slot returns, so the write result is set before it goes
    // on. Emitted from the harness's own thread, this would deadlock.
    connect(thread, &Thread::s_writeCanBusFrame, this, &BusHarness::on_writeCanBusFrame,
            Qt::BlockingQueuedConnection);
    // The flag, because finished() is queued to us and may come before isFinished() turns true.
    auto finished = std::make_shared<bool>(false);
    // The flag is shared because this connection outlives run() after a timeout.
    connect(thread, &QThread::finished, this, [finished] { *finished = true; });
    thread->start();
    if (!serveUntil(thread, &QThread::finished, [finished] { return *finished; }, QDeadlineTimer(timeout)))
        return false;
    return thread->wait(timeout);
}

double BusHarness::elapsed() const
{
    return double(clockNow() - m_start) / 1e6;
}

void BusHarness::on_writeCanBusFrame(const QCanBusFrame& frame)
{
    const bool written = !m_refuseWrites && m_device && m_device->writeFrame(frame);
    if (m_thread != nullptr)
        m_thread->updateWriteCanBusFrameState(written);
}

void BusHarness::on_framesReceived()
{
    const double time = elapsed();
    QList<QCanBusFrame> batch;
    for (const QCanBusFrame& frame : m_device->readAllFrames()) {
        if (frame.frameType() != QCanBusFrame::DataFrame)
            continue;
        batch.append(frame);
        m_arrivals.append(Arrival{time, frame});
    }
    // Without a thread, frames are still kept in the arrivals but passed to no one.
    if (!batch.isEmpty() && m_thread != nullptr)
        m_thread->updateCanBusFrameBuffer(batch);
}
