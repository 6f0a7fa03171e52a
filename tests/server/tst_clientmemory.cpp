// What a hostile or stuck client can make the server hold: a beacon client that floods the beacon, and a
// task client that sends without reading its reports. The server's resident memory stays bounded, and the
// task client still gets every answer, once and in order, when it reads again.

#include "SystemBench.h"

#include "records/ErrorReport.h"
#include "records/FindTask.h"
#include "records/Reports.h"
#include "server/Framing.h"
#include "server/ServerSide.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A loopback connection whose own buffers are small, so that what piles up when the server holds the
// client back piles up in the test's socket, not in the kernel's windows.
bool connectSmall(QTcpSocket& socket, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const int size = 64 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    return socket.setSocketDescriptor(fd);
}

// Pumps the client's writes until no byte has left it for the given time; the bytes still unsent.
qint64 writeUntilStalled(QTcpSocket& socket, int stalledFor, int timeout)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer still;
    still.start();
    qint64 last = socket.bytesToWrite();
    while (socket.bytesToWrite() > 0 && still.elapsed() < stalledFor && clock.elapsed() < timeout) {
        socket.waitForBytesWritten(50);
        if (socket.bytesToWrite() != last) {
            last = socket.bytesToWrite();
            still.restart();
        }
    }
    return socket.bytesToWrite();
}

// The reports in the bytes from offset on, each whole record taken; offset moves past them.
std::vector<std::unique_ptr<Report>> takeReports(const QByteArray& bytes, int& offset)
{
    const QByteArray& delimiter = ServerSide::Property::Delimiter;
    std::vector<std::unique_ptr<Report>> reports;
    for (int end; (end = bytes.indexOf(delimiter, offset)) >= 0; offset = end + delimiter.size()) {
        QByteArray payload;
        std::unique_ptr<Report> report;
        if (Framing::open(bytes.mid(offset, end - offset), payload)) {
            quint8 code = 0;
            QByteArray body;
            Framing::decode(payload, code, body);
            report = Reports::create(code);
            if (report != nullptr)
                report->fromByteArray(body);
        }
        reports.push_back(std::move(report));
    }
    return reports;
}

} // namespace

class ClientMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void beaconFloodIsNotKept();
    void unreadReportsHoldTheClientBack();

private:
    SystemBench m_bench;
};

void ClientMemoryTest::init()
{
    // Freed buffers must go back to the allocator at once for the memory checks, also under ASan.
    m_bench.setServerEnvironment(QStringLiteral("ASAN_OPTIONS"),
                                 qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":quarantine_size_mb=1"));
    // No bus: every task but a cancel is refused at once.
    QVERIFY(m_bench.startServer(SystemBench::NoPlugin));
}

void ClientMemoryTest::cleanup()
{
    m_bench.stopServer();
}

void ClientMemoryTest::beaconFloodIsNotKept()
{
    const qint64 before = m_bench.server().residentKilobytes();
    QVERIFY(before > 0);
    QTcpSocket beacon;
    beacon.connectToHost(QHostAddress::LocalHost, ServerSide::Info::Port);
    QVERIFY(beacon.waitForConnected(2000));

    const QByteArray chunk(int(MiB), 'x');
    for (int i = 0; i < 128; ++i) {
        beacon.write(chunk);
        QVERIFY2(writeUntilStalled(beacon, 3000, 10000) == 0, "the beacon stopped taking what its client sends");
    }
    const qint64 after = m_bench.server().residentKilobytes();
    QVERIFY2(after - before < 16 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(before).arg(after)));

    // The records queued meanwhile, and those after, are whole and all the same.
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1200) {
        beacon.waitForReadyRead(50);
        received += beacon.readAll();
    }
    const QByteArray& delimiter = ServerSide::Info::Delimiter;
    QVERIFY(received.endsWith(delimiter));
    const QByteArray first = received.left(received.indexOf(delimiter) + delimiter.size());
    QVERIFY(first.size() > delimiter.size());
    QCOMPARE(received.size() % first.size(), 0);
    QVERIFY(received.size() / first.size() >= 2);
    QCOMPARE(received, first.repeated(received.size() / first.size()));
}

void ClientMemoryTest::unreadReportsHoldTheClientBack()
{
    // Each task is refused with a report of some hundred bytes; the padding after the body is ignored.
    constexpr int Tasks = 100000;
    const QByteArray padding(900, 'p');
    QByteArray tasks;
    for (int i = 1; i <= Tasks; ++i) {
        const FindTask task(quint32(i), false, 0);
        tasks += TestClient::record(TestClient::payload(task.code(), task.toByteArray() + padding));
    }

    const qint64 before = m_bench.server().residentKilobytes();
    QVERIFY(before > 0);
    QTcpSocket client;
    QVERIFY(connectSmall(client, ServerSide::Property::Port));
    // Qt's waits read whatever has come: the client's own read buffer is kept small, so that it reads
    // next to nothing until it reads again below.
    client.setReadBufferSize(64 * 1024);
    client.write(tasks);
    const qint64 unsent = writeUntilStalled(client, 1000, 60000);
    QVERIFY2(unsent > 0, "the server took every task of a client that reads nothing");
    const qint64 after = m_bench.server().residentKilobytes();
    QVERIFY2(after - before < 16 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(before).arg(after)));

    // Reading again lets the rest through: every task is answered once, in order, as ever.
    const QString noBusText = QStringLiteral(
        "Can not access data bus\nCore::performTask, taskCode == 5, nullptr == m_canBusDevice || "
        "m_canBusDevice->state() != QCanBusDevice::ConnectedState");
    QByteArray received;
    int offset = 0;
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    while (answered < Tasks && clock.elapsed() < 120000) {
        if (client.bytesToWrite() > 0)
            client.waitForBytesWritten(1);
        client.waitForReadyRead(10);
        received += client.readAll();
        for (const std::unique_ptr<Report>& report : takeReports(received, offset)) {
            const auto* error = dynamic_cast<const ErrorReport*>(report.get());
            QVERIFY2(error != nullptr, qPrintable(QStringLiteral("answer %1 is no error report").arg(answered + 1)));
            QCOMPARE(error->identifier(), quint32(answered + 1));
            QCOMPARE(error->errorString(), noBusText);
            ++answered;
        }
        received.remove(0, offset);
        offset = 0;
    }
    QCOMPARE(answered, Tasks);
    QTest::qWait(200);
    QCOMPARE(client.readAll(), QByteArray());
    QCOMPARE(received, QByteArray());
}

QTEST_GUILESS_MAIN(ClientMemoryTest)
#include "tst_clientmemory.moc"
