/*
 * Sends command frames and waits for their replies. A send emits the frame as a signal and reads
 * back the write state stored through updateWriteCanBusFrameState; a wait polls the buffer that
 * updateCanBusFrameBuffer fills. State and buffer each have their own mutex, held only for the one
 * access. Both paths report failure by returning false with the text in m_error.
 */
#include "hardware/Thread.h"

#include "hardware/FrameIdentifier.h"
#include "hardware/Hardware.h"
#include "hardware/Hex.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace {

// The bytes 0x01 0x20 give ".0x01.0x20"; no data gives an empty text.
QString dataPicture(const QByteArray& data)
{
    QString picture;
    for (const char byte : data)
        picture += QStringLiteral(".0x") + hex(quint8(byte));
    return picture;
}

} // namespace

Thread::Thread(QObject* parent)
    : QThread(parent)
{
}

void Thread::updateWriteCanBusFrameState(bool state)
{
    const QMutexLocker locker(&m_writeCanBusFrameStateMutex);
    m_writeCanBusFrameState = state;
}

bool Thread::writeCanBusFrameState()
{
    const QMutexLocker locker(&m_writeCanBusFrameStateMutex);
    return m_writeCanBusFrameState;
}

void Thread::updateCanBusFrameBuffer(const QList<QCanBusFrame>& canBusFrames)
{
    const QMutexLocker locker(&m_canBusFrameBufferMutex);
    m_canBusFrameBuffer.append(canBusFrames);
}

// The swap empties the buffer under the lock, so each frame is handed out once.
QList<QCanBusFrame> Thread::canBusFrameBuffer()
{
    const QMutexLocker locker(&m_canBusFrameBufferMutex);
    QList<QCanBusFrame> frames;
    frames.swap(m_canBusFrameBuffer);
    return frames;
}

bool Thread::sendCommand(quint8 hub, quint8 hardwareIdentifier, quint8 command, const QByteArray& payload)
{
    const quint32 identifier = FrameIdentifier::of(hub, hardwareIdentifier);
    return send(identifier, char(command) + payload,
                QStringLiteral("[0x%1|0x%2%3]").arg(hex(identifier, 8), hex(command), dataPicture(payload)));
}

bool Thread::sendCommand(quint8 hub, quint8 hardwareIdentifier, quint8 command, quint8 commandIdentifier,
                         const QByteArray& payload)
{
    const quint32 identifier = FrameIdentifier::of(hub, hardwareIdentifier);
    QByteArray data;
    data.append(char(command)).append(char(commandIdentifier)).append(payload);
    return send(identifier, data,
                QStringLiteral("[0x%1|0x%2.0x%3%4]")
                    .arg(hex(identifier, 8), hex(command), hex(commandIdentifier), dataPicture(payload)));
}

bool Thread::send(quint32 frameIdentifier, const QByteArray& data, const QString& picture)
{
    emit s_writeCanBusFrame(QCanBusFrame(frameIdentifier, data));
    // Read as soon as emit returns, so the frame must have been written and its result stored by
    // then; a queued connection that does not block would leave an earlier frame's result here.
    const bool written = writeCanBusFrameState();
    if (!written)
        m_error = Hardware::ServerSide::Error::CanNotSendFrame()
                  + QStringLiteral("\nThread::sendCommand, !writeCanBusFrameState()\n") + picture;
    return written;
}

bool Thread::waitMessage(quint8 hub, quint8 hardwareIdentifier, quint8 message, quint8 commandIdentifier,
                         quint16 timeOut, QByteArray& payload)
{
    // The size of payload on entry is the number of data bytes expected: 2 accepts only a frame of
    // 4 bytes, with message and command identifier in front. On a timeout payload is left
    // unchanged.
    const int size = payload.size();
    // Hubs with higher numbers get longer: 100 ms for hub 3 becomes 160 ms.
    const qint64 effectiveTimeOut = qint64(timeOut) + 20 * qint64(hub);
    const quint32 identifier = FrameIdentifier::of(hub, hardwareIdentifier);
    QElapsedTimer time;
    time.start();
    for (;;) {
        QThread::msleep(1);
        if (time.elapsed() >= effectiveTimeOut)
            break;
        // Takes the whole buffer, so frames that do not match, and those behind a match in the
        // same batch, are gone for later waits.
        const QList<QCanBusFrame> frames = canBusFrameBuffer();
        for (const QCanBusFrame& frame : frames) {
            const QByteArray data = frame.payload();
            if (frame.frameId() == identifier && data.size() == size + 2 && quint8(data.at(0)) == message
                && quint8(data.at(1)) == commandIdentifier) {
                payload = data.mid(2);
                return true;
            }
        }
    }
    QString expected;
    for (int i = 0; i < size; ++i)
        expected += QStringLiteral(".0xXX");
    m_error = Hardware::ServerSide::Error::CanNotReceiveFrame()
              + QStringLiteral("\nThread::waitMessage, timeOut == %1, time.elapsed() >= timeOut\n%2 [0x%3|0x%4.0x%5%6]")
                    .arg(effectiveTimeOut)
                    .arg(Hardware::DeviceInfo::longName(hub, hardwareIdentifier), hex(identifier, 8),
                         hex(message), hex(commandIdentifier), expected);
    return false;
}

bool Thread::waitMessage(quint8 hub, quint8 hardwareIdentifier, quint8 message, quint8 commandIdentifier,
                         quint16 timeOut)
{
    // Empty, so only a reply of exactly two bytes matches.
    QByteArray payload;
    return waitMessage(hub, hardwareIdentifier, message, commandIdentifier, timeOut, payload);
}
