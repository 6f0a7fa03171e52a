/*
 * Carries CAN frames over a TCP connection to a hub on the local host, as lines of text. open()
 * only starts the connection; on_connected() announces the interface and makes the device ready to
 * write. Incoming bytes gather in m_buffer until a line end, and readLines() passes each whole
 * line to readLine(), which sets a device error or enqueues frames. Both on_readyRead() and
 * readPending() go through that buffer, so lines keep their order whichever of them comes first.
 */
#include "TestCanBusDevice.h"

#include "VirtualCanLine.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QVector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

constexpr quint16 HubPort = 35468;

// Linux does not keep TCP_QUICKACK set for good, so it is asked for again after each read; a
// delayed acknowledgement could otherwise hold back the hub's next small line.
void quickAck(QTcpSocket* socket)
{
    const int on = 1;
    ::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

} // namespace

TestCanBusDevice::TestCanBusDevice(const QString& interfaceName, QObject* parent)
    : QCanBusDevice(parent)
    , m_interfaceName(interfaceName)
{
}

QCanBusDeviceInfo TestCanBusDevice::deviceInfo(const QString& interfaceName)
{
    return createDeviceInfo(interfaceName, true, false);
}

bool TestCanBusDevice::open()
{
    if (m_socket == nullptr) {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &TestCanBusDevice::on_connected);
        connect(m_socket, &QTcpSocket::readyRead, this, &TestCanBusDevice::on_readyRead);
        connect(m_socket, &QTcpSocket::disconnected, this, &TestCanBusDevice::on_disconnected);
        connect(m_socket, &QTcpSocket::errorOccurred, this, &TestCanBusDevice::on_errorOccurred);
    }
    m_buffer.clear();
    // Stays ConnectingState until the hub has taken the connection, as Qt's virtual plug-in does.
    m_socket->connectToHost(QHostAddress::LocalHost, HubPort);
    return true;
}

void TestCanBusDevice::close()
{
    if (m_socket != nullptr)
        m_socket->abort();
    setState(QCanBusDevice::UnconnectedState);
}

bool TestCanBusDevice::writeFrame(const QCanBusFrame& frame)
{
    if (state() != QCanBusDevice::ConnectedState || !frame.isValid() || frame.payload().size() > 8
        || frame.hasFlexibleDataRateFormat())
        return false;
    m_socket->write(m_interfaceName.toLatin1() + ':' + VirtualCanLine::frame(frame) + '\n');
    m_socket->flush();
    emit framesWritten(1);
    return true;
}

QString TestCanBusDevice::interpretErrorFrame(const QCanBusFrame& errorFrame)
{
    Q_UNUSED(errorFrame)
    return QString();
}

void TestCanBusDevice::on_connected()
{
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    quickAck(m_socket);
    m_socket->write("connect:" + m_interfaceName.toLatin1() + "\nhello:testcan\n");
    m_socket->flush();
    setState(QCanBusDevice::ConnectedState);
}

void TestCanBusDevice::on_readyRead()
{
    m_buffer += m_socket->readAll();
    quickAck(m_socket);
    readLines();
}

bool TestCanBusDevice::readPending(int timeout)
{
    if (m_socket == nullptr)
        return false;
    // The line count decides success, since on_readyRead() consumes the lines inside the wait.
    // Part of a line leaves the count as it was, and the loop waits on for the time that remains.
    const quint64 before = m_linesRead;
    QElapsedTimer timer;
    timer.start();
    readLines();
    // readyRead is connected directly, so a wait that reads bytes also hands them on.
    while (m_linesRead == before && timer.elapsed() < timeout
           && m_socket->waitForReadyRead(int(qMax<qint64>(1, timeout - timer.elapsed())))) {
    }
    return m_linesRead != before;
}

void TestCanBusDevice::readLines()
{
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        // The line leaves the buffer before it is handled, because a slot reached from readLine()
        // may call readPending() and so come back here; it then goes on with the next line.
        m_buffer.remove(0, end + 1);
        ++m_linesRead;
        readLine(line);
    }
}

void TestCanBusDevice::on_disconnected()
{
    // Silent, as with Qt's virtual plug-in when its hub goes away.
    setState(QCanBusDevice::UnconnectedState);
}

void TestCanBusDevice::on_errorOccurred()
{
    // Once connected, an error changes nothing here; a lost connection is left to
    // on_disconnected().
    if (state() == QCanBusDevice::ConnectingState) {
        setError(m_socket->errorString(), QCanBusDevice::ConnectionError);
        setState(QCanBusDevice::UnconnectedState);
    }
}

void TestCanBusDevice::readLine(const QByteArray& line)
{
    QVector<QCanBusFrame> frames;
    if (line.startsWith("error:")) {
        const int colon = line.indexOf(':', 6);
        if (colon < 0)
            return;
        // For "error:3:Bus%20off" the second colon is at 7, so the number is "3", ConnectionError,
        // and the text is decoded to "Bus off".
        const auto error = QCanBusDevice::CanBusError(line.mid(6, colon - 6).toInt());
        setError(QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(colon + 1))), error);
        return;
    }
    if (line.startsWith("batch:")) {
        for (const QByteArray& item : line.mid(6).split(';')) {
            QCanBusFrame frame;
            if (VirtualCanLine::parseFrame(item, frame))
                frames.append(frame);
        }
    } else {
        QCanBusFrame frame;
        if (VirtualCanLine::parseFrame(line, frame))
            frames.append(frame);
    }
    if (!frames.isEmpty())
        enqueueReceivedFrames(frames);
}
