// The task server through its socket: record framing, digest and code checks, client replacement, and the
// dispatcher's answers on a machine whose CAN bus cannot be opened.

#include "Bytes.h"
#include "SystemBench.h"

#include "records/CancelReport.h"
#include "records/CancelTask.h"
#include "records/ErrorReport.h"
#include "records/Report.h"
#include "records/Task.h"
#include "records/Tasks.h"

#include <QCryptographicHash>
#include <QTest>

namespace {

// Tests wait for this line or count it; the count tells how many delimited pieces failed the
// digest check.
const QString DigestWarning =
    QStringLiteral("Server::on_readyRead, hash != QCryptographicHash::hash(payload, QCryptographicHash::Sha256)");

// The code is the only part of the text that varies, so one pattern serves each refused task.
QString noBusText(quint8 code)
{
    return QStringLiteral("Can not access data bus\nCore::performTask, taskCode == %1, nullptr == m_canBusDevice || "
                          "m_canBusDevice->state() != QCanBusDevice::ConnectedState")
        .arg(code);
}

CancelTask cancelTask(quint32 identifier)
{
    CancelTask task;
    task.setIdentifier(identifier);
    return task;
}

} // namespace

class TaskServerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so the error-line counts start with a
    // newly started server.
    void init();
    void cleanup();

    void cancelRecordBytes();
    void cancelIsAnswered();
    void everyOtherCodeIsRefused_data();
    void everyOtherCodeIsRefused();
    void twoRecordsInOneWrite();
    void recordSplitOverManyWrites();
    void wrongDigestIsDropped();
    void codesWithoutTask_data();
    void codesWithoutTask();
    void emptyPayloadIsCancelZero();
    void garbageBeforeDelimiter();
    void delimiterInsidePayload();
    void disconnectMidRecord();
    void newerClientReplacesOlder();
    void bufferIsBounded();

private:
    void expectCancel(TestClient& client, quint32 identifier);

    SystemBench m_bench;
    // Borrowed from m_bench and set in init(); never deleted here.
    ServerProcess* m_server = nullptr;
    TestClient* m_client = nullptr;
};

void TaskServerTest::init()
{
    // Freed buffers must go back to the allocator at once for the memory check, also under ASan.
    m_bench.setServerEnvironment(QStringLiteral("ASAN_OPTIONS"),
                                 qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":quarantine_size_mb=1"));
    // No simulator and the server's own plug-in: no bus to open.
    QVERIFY(m_bench.startServer(SystemBench::NoPlugin));
    m_server = &m_bench.server();
    m_client = &m_bench.client();
}

void TaskServerTest::cleanup()
{
    m_bench.stopServer();
}

// Waits for one report and checks that it is the plain answer to a cancel: code 0, the same
// identifier, no log records. A failed check returns from this helper only, not from the calling
// test.
void TaskServerTest::expectCancel(TestClient& client, quint32 identifier)
{
    const std::unique_ptr<Report> report = client.waitForReport();
    QVERIFY(report != nullptr);
    QCOMPARE(int(report->code()), 0);
    QCOMPARE(report->identifier(), identifier);
    QVERIFY(report->records().isEmpty());
}

// Pins the byte layout: payload, digest and delimiter, each behind a four-byte big-endian length.
// That makes 4 + 9 + 4 + 32 + 4 + 31 = 84 bytes.
void TaskServerTest::cancelRecordBytes()
{
    const QByteArray payload = Bytes::hex("00 | 00 00 00 04 | 00 00 00 07");
    const QByteArray record = TestClient::record(cancelTask(7));
    QCOMPARE(record.size(), 84);
    QCOMPARE(Bytes::show(record),
             Bytes::show(Bytes::hex("00 00 00 09") + payload + Bytes::hex("00 00 00 20")
                         + QCryptographicHash::hash(payload, QCryptographicHash::Sha256) + Bytes::hex("00 00 00 1F")
                         + QByteArrayLiteral("ServerSide::Property::Delimiter")));

    m_client->sendRaw(record);
    expectCancel(*m_client, 7);
}

void TaskServerTest::cancelIsAnswered()
{
    // The top bit is set, so an identifier handled as a signed number on the way would show up
    // here.
    m_client->send(cancelTask(0xDEADBEEF));
    expectCancel(*m_client, 0xDEADBEEF);
}

void TaskServerTest::everyOtherCodeIsRefused_data()
{
    QTest::addColumn<int>("code");
    // Code 0 is the cancel, answered without a bus, and 4 has no task; codesWithoutTask() covers
    // 4.
    for (const int code : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
        QTest::addRow("code %d", code) << code;
}

void TaskServerTest::everyOtherCodeIsRefused()
{
    QFETCH(int, code);
    const std::unique_ptr<Task> task = Tasks::create(quint8(code));
    QVERIFY(task != nullptr);
    // Each row has its own identifier, 1005 for code 5, so the report is tied to this very task.
    task->setIdentifier(1000 + code);
    m_client->send(*task);

    const std::unique_ptr<Report> report = m_client->waitForReport();
    const auto* error = reportAs<ErrorReport>(report);
    QVERIFY(error != nullptr);
    QCOMPARE(error->identifier(), quint32(1000 + code));
    QCOMPARE(error->errorString(), noBusText(quint8(code)));
    QVERIFY(error->records().isEmpty());
}

void TaskServerTest::twoRecordsInOneWrite()
{
    // Both records go out in one call, so the server must go on cutting after the first and answer
    // in order.
    m_client->sendRaw(TestClient::record(cancelTask(1)) + TestClient::record(cancelTask(2)));
    expectCancel(*m_client, 1);
    expectCancel(*m_client, 2);
}

void TaskServerTest::recordSplitOverManyWrites()
{
    const QByteArray record = TestClient::record(cancelTask(3));
    // Sends 83 of the 84 bytes in twelve writes, eleven of 7 bytes and one of 6. The last byte of
    // the delimiter is held back, so nothing may be answered yet.
    for (int i = 0; i < record.size() - 1; i += 7) {
        m_client->sendRaw(record.mid(i, qMin(7, record.size() - 1 - i)));
        QTest::qWait(2);
    }
    QVERIFY(m_client->receivesNothing(100));
    m_client->sendRaw(record.right(1));
    expectCancel(*m_client, 3);
}

void TaskServerTest::wrongDigestIsDropped()
{
    QByteArray record = TestClient::record(cancelTask(4));
    // The digest fills bytes 17 to 48, after 4 + 9 bytes of payload and its own length. Flipping
    // one bit leaves all lengths and the delimiter intact, so only the digest check can fail.
    record[20] = char(record[20] ^ 0x01); // inside the digest
    m_client->sendRaw(record);
    QVERIFY(m_server->waitForErrorLine(DigestWarning));
    QVERIFY(m_client->receivesNothing(100));

    m_client->send(cancelTask(5));
    expectCancel(*m_client, 5);
    // Still one warning: the bad record was dropped whole and did not spoil the one after it.
    QCOMPARE(m_server->countErrorLines(DigestWarning), 1);
}

void TaskServerTest::codesWithoutTask_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("error report's code") << 4;
    QTest::newRow("first free code") << 15;
    QTest::newRow("0xFF") << 255;
}

void TaskServerTest::codesWithoutTask()
{
    QFETCH(int, code);
    // The record is well formed around its payload, so the refusal comes from the code and not
    // from the digest.
    m_client->sendRaw(TestClient::record(TestClient::payload(quint8(code), Bytes::hex("00 00 00 09"))));
    QVERIFY(m_server->waitForErrorLine(QStringLiteral("Server::on_readyRead, taskCode == %1").arg(code)));
    QVERIFY(m_client->receivesNothing(100));
}

void TaskServerTest::emptyPayloadIsCancelZero()
{
    // With no bytes to read, code and identifier both count as 0, which is a cancel with
    // identifier 0.
    m_client->sendRaw(TestClient::record(QByteArray()));
    expectCancel(*m_client, 0);
}

void TaskServerTest::garbageBeforeDelimiter()
{
    // Read as a length, the first four bytes would be 4294967280. The server must not wait for
    // that many bytes; the delimiter ends the garbage as one bad piece, and the record behind it
    // is served.
    m_client->sendRaw(QByteArrayLiteral("\xff\xff\xff\xf0 not a record at all ") + QByteArrayLiteral("ServerSide::Property::Delimiter")
                      + TestClient::record(cancelTask(6)));
    expectCancel(*m_client, 6);
    QCOMPARE(m_server->countErrorLines(DigestWarning), 1);
}

void TaskServerTest::delimiterInsidePayload()
{
    // A command task whose parameters hold the delimiter is cut there: two digest warnings, no answer.
    const QByteArray body = Bytes::hex("00 00 00 08 | 00 00 00 02") + "Ab" + Bytes::hex("00 00 00 1F")
                            + "ServerSide::Property::Delimiter" + Bytes::hex("00 00");
    // The parameter's length 00 00 00 1F and the text after it equal the tail of a record byte for
    // byte, so the cut falls there. The rest, up to the record's own delimiter, is the second bad
    // piece.
    m_client->sendRaw(TestClient::record(TestClient::payload(1, body)));
    m_client->send(cancelTask(8));
    expectCancel(*m_client, 8);
    QCOMPARE(m_server->countErrorLines(DigestWarning), 2);
}

void TaskServerTest::disconnectMidRecord()
{
    const QByteArray record = TestClient::record(cancelTask(9));
    // Stops inside the digest, 23 of its 32 bytes sent, so the server is left holding a piece
    // without a delimiter.
    m_client->sendRaw(record.left(40));
    QTest::qWait(50);
    m_client->disconnectFromServer();
    QTest::qWait(50);

    TestClient next;
    QVERIFY(next.connectToServer());
    next.send(cancelTask(10));
    expectCancel(next, 10);
    // Had the 40 bytes stayed in the buffer, they would have run into the next client's record and
    // failed its digest check.
    QCOMPARE(m_server->countErrorLines(DigestWarning), 0);
}

void TaskServerTest::newerClientReplacesOlder()
{
    m_client->sendRaw(TestClient::record(cancelTask(11)).left(30));
    TestClient newer;
    QVERIFY(newer.connectToServer());
    // The test never closes the older client itself; the server drops it when the newer one
    // connects.
    QVERIFY(QTest::qWaitFor([&] { return m_client->socket().state() == QAbstractSocket::UnconnectedState; }, 3000));

    newer.send(cancelTask(12));
    expectCancel(newer, 12);
    QCOMPARE(m_server->countErrorLines(DigestWarning), 0);
    // The dispatcher and its CAN device came with the first client and stay: no second attempt to open.
    QCOMPARE(m_server->countErrorLines(QStringLiteral("Core::Core, !m_canBusDevice->connectDevice()")), 1);
}

// Sends 96 MiB without a delimiter against a bound of 16777216 bytes, which is 16 MiB. A server
// that kept it all would grow by about 98304 kB; the test allows less than 49152 kB.
void TaskServerTest::bufferIsBounded()
{
    // Every read beyond the bound says so.
    m_server->expectErrorLines(QRegularExpression(
        QStringLiteral("^Server::on_readyRead, m_buffer\\.size\\(\\) == \\d+, m_buffer\\.size\\(\\) > 16777216$")));
    const qint64 before = m_server->residentKilobytes();
    QVERIFY(before > 0);
    const QByteArray chunk(1024 * 1024, 'x');
    for (int i = 0; i < 96; ++i) {
        m_client->sendRaw(chunk);
        // waitForBytesWritten() also returns false when nothing is left to write, hence the second
        // condition.
        QVERIFY(m_client->socket().waitForBytesWritten(3000) || m_client->socket().bytesToWrite() == 0);
    }
    QVERIFY(QTest::qWaitFor([&] { return m_client->socket().bytesToWrite() == 0; }, 10000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The size in the line depends on how the reads fall, so only its start and end are
            // compared.
            for (const QString& line : m_server->errorLines()) {
                if (line.startsWith(QStringLiteral("Server::on_readyRead, m_buffer.size() == "))
                    && line.endsWith(QStringLiteral(", m_buffer.size() > 16777216")))
                    return true;
            }
            return false;
        },
        10000));

    // Still serving, and the delimiter at the end of the flood still ends what came before it.
    m_client->sendRaw(QByteArrayLiteral("ServerSide::Property::Delimiter") + TestClient::record(cancelTask(13)));
    expectCancel(*m_client, 13);
    // Only what was still buffered at the delimiter fails the digest check; the bytes discarded
    // before add no warning.
    QCOMPARE(m_server->countErrorLines(DigestWarning), 1);
    const qint64 after = m_server->residentKilobytes();
    QVERIFY2(after - before < 48 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(before).arg(after)));
}

QTEST_GUILESS_MAIN(TaskServerTest)
#include "tst_taskserver.moc"
