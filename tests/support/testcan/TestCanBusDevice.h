#pragma once
// A CAN device for tests that talks to the module simulator's hub like Qt's virtual plug-in, and also
// takes batches of frames, device errors and error, remote or invalid frames from it. Lives on the thread
// that created it, like every QCanBusDevice; all calls from there.

#include <QByteArray>
#include <QCanBusDevice>
#include <QCanBusDeviceInfo>

class QTcpSocket;

class TestCanBusDevice : public QCanBusDevice
{
    Q_OBJECT

public:
    explicit TestCanBusDevice(const QString& interfaceName, QObject* parent = nullptr);

    static QCanBusDeviceInfo deviceInfo(const QString& interfaceName);

    // Refuses, like the real bus with CAN FD off, frames of more than 8 bytes or flexible data rate, and
    // any frame while not connected.
    bool writeFrame(const QCanBusFrame& frame) override;
    QString interpretErrorFrame(const QCanBusFrame& errorFrame) override;

    // Hands on what the hub has sent at once, inside the call, ahead of the events already queued; so an
    // in-process test can make a frame or a device error overtake a signal that waits in the queue. True
    // once a line was handled within the timeout.
    Q_INVOKABLE bool readPending(int timeout);

protected:
    bool open() override;
    void close() override;

private:
    void on_connected();
    void on_readyRead();
    void on_disconnected();
    void on_errorOccurred();
    void readLines();
    void readLine(const QByteArray& line);

    QString m_interfaceName;
    QTcpSocket* m_socket = nullptr;
    QByteArray m_buffer;
    quint64 m_linesRead = 0;
};
