/*
 * Opens a CAN device through a Qt plug-in and records the frames it receives. Each framesReceived
 * signal leads to on_framesReceived, which drains the device into the frame and batch lists. Both
 * waits run nested event loops, so the device's signals are still delivered while the caller
 * blocks.
 */
#include "SimListener.h"

#include <QCanBus>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

SimListener::SimListener(const QString& plugin, const QString& interfaceName)
    : m_device(QCanBus::instance()->createDevice(plugin, interfaceName))
{
    if (m_device)
        connect(m_device.get(), &QCanBusDevice::framesReceived, this, &SimListener::on_framesReceived);
}

SimListener::~SimListener()
{
    // The lists are declared after m_device and so are destroyed first; a signal from the closing
    // device must not reach them.
    if (m_device)
        m_device->disconnect(this);
}

bool SimListener::connectDevice(int timeout)
{
    if (!m_device || !m_device->connectDevice())
        return false;
    const QDeadlineTimer deadline(timeout);
    while (m_device->state() != QCanBusDevice::ConnectedState) {
        // Connecting may still be in progress here; a fall back to unconnected ends the wait
        // before the deadline.
        if (m_device->state() == QCanBusDevice::UnconnectedState || deadline.hasExpired())
            return false;
        QEventLoop loop;
        connect(m_device.get(), &QCanBusDevice::stateChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(qMax<qint64>(1, deadline.remainingTime())), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool SimListener::write(const QCanBusFrame& frame)
{
    return m_device && m_device->writeFrame(frame);
}

bool SimListener::waitForFrames(int count, int timeout)
{
    const QDeadlineTimer deadline(timeout);
    // Counts all frames since the last clear(), so frames already kept can satisfy it at once, and
    // a batch may overshoot count.
    while (m_frames.size() < count) {
        if (deadline.hasExpired() || !m_device)
            return false;
        // Woken by the device itself, so that a reply is seen the moment it arrives.
        QEventLoop loop;
        connect(m_device.get(), &QCanBusDevice::framesReceived, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(qMax<qint64>(1, deadline.remainingTime())), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void SimListener::clear()
{
    m_frames.clear();
    m_batches.clear();
}

void SimListener::on_framesReceived()
{
    const QVector<QCanBusFrame> frames = m_device->readAllFrames();
    if (frames.isEmpty())
        return;
    m_batches.append(frames.size());
    for (const QCanBusFrame& frame : frames)
        m_frames.append(frame);
}
