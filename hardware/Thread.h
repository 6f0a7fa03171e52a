#pragma once
// The CAN command/reply link of a worker or of the recovery thread: a blocking send through the main
// thread, a wait for one reply, and the buffer the main thread fills. Sends and waits run on the thread
// itself; the two update functions are called by the main thread.

#include <QByteArray>
#include <QCanBusFrame>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

class Thread : public QThread
{
    Q_OBJECT

public:
    explicit Thread(QObject* parent = nullptr);

    // Main thread: the result of the write just done for this thread; guarded by m_writeCanBusFrameStateMutex.
    void updateWriteCanBusFrameState(bool state);
    bool writeCanBusFrameState();
    // Main thread: a batch of received data frames; guarded by m_canBusFrameBufferMutex.
    void updateCanBusFrameBuffer(const QList<QCanBusFrame>& canBusFrames);
    // Takes the whole buffer, leaving it empty.
    QList<QCanBusFrame> canBusFrameBuffer();

    const QString& error() const { return m_error; }

signals:
    // Connected with Qt::BlockingQueuedConnection: returns once the main thread has written the frame.
    void s_writeCanBusFrame(const QCanBusFrame& canBusFrame);

protected:
    bool sendCommand(quint8 hub, quint8 hardwareIdentifier, quint8 command, const QByteArray& payload);
    bool sendCommand(quint8 hub, quint8 hardwareIdentifier, quint8 command, quint8 commandIdentifier,
                     const QByteArray& payload);
    // The caller sizes payload to the reply's data length; on success it holds the reply's data.
    bool waitMessage(quint8 hub, quint8 hardwareIdentifier, quint8 message, quint8 commandIdentifier,
                     quint16 timeOut, QByteArray& payload);
    bool waitMessage(quint8 hub, quint8 hardwareIdentifier, quint8 message, quint8 commandIdentifier,
                     quint16 timeOut);

    QString m_error;

private:
    bool send(quint32 frameIdentifier, const QByteArray& data, const QString& picture);

    bool m_writeCanBusFrameState = false;
    QMutex m_writeCanBusFrameStateMutex;
    QList<QCanBusFrame> m_canBusFrameBuffer;
    QMutex m_canBusFrameBufferMutex;
};
