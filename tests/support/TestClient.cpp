/*
 * Plays the client's side of the connection on the local host, with one socket and one buffer that
 * outlives each call. Tasks go out as code and body, wrapped into a payload and then a record by
 * Framing. Incoming bytes gather in the buffer until a delimiter completes a record, which is then
 * unwrapped in the reverse order into a Report. Connect first; the waits run an event loop, so
 * other objects of the calling thread get their events meanwhile.
 */
#include "TestClient.h"

#include "records/ErrorReport.h"
#include "records/Report.h"
#include "records/Reports.h"
#include "records/Task.h"
#include "server/Framing.h"
#include "server/ServerSide.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTest>

QString describeReport(const Report* report)
{
    if (report == nullptr)
        return QStringLiteral("no report");
    // Tested before the general text, which would fit an error report too. Its text is filled in
    // last, so that a "%1" inside it stays as it is.
    if (const auto* error = dynamic_cast<const ErrorReport*>(report))
        return QStringLiteral("the error report of task %1: \"%2\"").arg(error->identifier()).arg(error->errorString());
    return QStringLiteral("a report of code %1 for task %2").arg(report->code()).arg(report->identifier());
}

TestClient::TestClient() = default;

bool TestClient::connectToServer(int timeout)
{
    m_socket.connectToHost(QHostAddress::LocalHost, ServerSide::Property::Port);
    if (!m_socket.waitForConnected(timeout))
        return false;
    // Small records go out at once instead of being held back to be merged with later ones.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The server takes its client in its event loop: give it the moment to do so before the first write.
    QTest::qWait(20);
    return true;
}

void TestClient::disconnectFromServer()
{
    m_socket.disconnectFromHost();
    // The socket may already be closed here; waiting is only for one that still has bytes to write
    // or a close to finish.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(1000);
}

QByteArray TestClient::payload(quint8 code, const QByteArray& body)
{
    return Framing::payload(code, body);
}

QByteArray TestClient::record(const QByteArray& payload)
{
    return Framing::record(payload);
}

QByteArray TestClient::record(const Task& task)
{
    return record(payload(task.code(), task.toByteArray()));
}

void TestClient::send(const Task& task)
{
    sendRaw(record(task));
}

void TestClient::sendRaw(const QByteArray& bytes)
{
    m_socket.write(bytes);
    // Hands the bytes to the system now, as the caller may not return to an event loop soon.
    m_socket.flush();
}

std::unique_ptr<Report> TestClient::takeReport()
{
    const int end = m_buffer.indexOf(ServerSide::Property::Delimiter);
    if (end < 0)
        return nullptr;
    QByteArray payload;
    const bool holds = Framing::open(m_buffer.left(end), payload);
    // Cut before the result is looked at, so a bad record cannot block the next one. With the
    // delimiter at index 40, 40 bytes were opened and 40 plus its size go; later records stay.
    m_buffer.remove(0, end + ServerSide::Property::Delimiter.size());
    if (!holds) {
        qWarning("TestClient: a report record fails its digest");
        return nullptr;
    }
    quint8 code = 0;
    QByteArray body;
    Framing::decode(payload, code, body);
    std::unique_ptr<Report> report = Reports::create(code);
    if (report == nullptr) {
        qWarning("TestClient: a report record has the code %d", code);
        return nullptr;
    }
    report->fromByteArray(body);
    return report;
}

std::unique_ptr<Report> TestClient::waitForReport(int timeout)
{
    // Woken by the socket rather than polled, so that a report is taken the moment it is complete.
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // Read before the deadline and the state are checked, so a report that came just before a
        // disconnect still counts, even with a timeout of 0.
        m_buffer.append(m_socket.readAll());
        if (m_buffer.contains(ServerSide::Property::Delimiter))
            return takeReport();
        if (deadline.hasExpired() || m_socket.state() != QAbstractSocket::ConnectedState)
            return nullptr;
        QEventLoop loop;
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        // The floor of 1 keeps out the negative remaining time of a deadline that never expires.
        QTimer::singleShot(int(qMax<qint64>(1, deadline.remainingTime())), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool TestClient::receivesNothing(int milliseconds)
{
    QTest::qWait(milliseconds);
    m_buffer.append(m_socket.readAll());
    // Bytes left from earlier records count too, and what is read here stays for the next
    // waitForReport.
    return m_buffer.isEmpty();
}
