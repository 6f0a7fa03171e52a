// The identification beacon through its socket: the exact record, its timing, one client at a time.

#include "Bytes.h"
#include "SystemBench.h"

#include "server/ServerSide.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTest>

namespace {

// Gives the high byte of each code unit first and adds no byte order mark, so "K" becomes 00 4B.
// The result has twice as many bytes as the string has code units, and the length field counts
// those bytes.
QByteArray utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return bytes;
}

// Gives a four-byte big-endian count by padding the hex digits to eight: 14 becomes "0000000e",
// then 00 00 00 0E.
QByteArray length(int n)
{
    return QByteArray::fromHex(QByteArray::number(n, 16).rightJustified(8, '0'));
}

QByteArray expectedRecord()
{
    const QByteArray name = utf16(QStringLiteral("Kestrel"));
    const QByteArray host = utf16(QHostInfo::localHostName());
    // "Kestrel" has 7 characters, so its prefix is 14. The delimiter is written with one byte per
    // character, so its 27 characters give 1B.
    return length(name.size()) + name + Bytes::hex("00 09 | 00 04") + length(host.size()) + host
           + Bytes::hex("00 00 00 1B") + QByteArrayLiteral("ServerSide::Info::Delimiter");
}

bool connectBeacon(QTcpSocket& socket)
{
    socket.connectToHost(QHostAddress::LocalHost, ServerSide::Info::Port);
    return socket.waitForConnected(2000);
}

} // namespace

class BeaconTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordBytesAndTiming();
    void oneClientAtATime();

private:
    SystemBench m_bench;
};

void BeaconTest::init()
{
    // The beacon needs neither a client nor a bus; the task server's client is connected all the same.
    QVERIFY(m_bench.startServer(SystemBench::NoPlugin));
}

void BeaconTest::cleanup()
{
    m_bench.stopServer();
}

void BeaconTest::recordBytesAndTiming()
{
    const QByteArray record = expectedRecord();
    QTcpSocket socket;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(connectBeacon(socket));

    QByteArray received;
    qint64 firstAt = -1;
    // Records are due about 500 and 1000 ms after the connection, so a window of 1200 ms holds
    // exactly two.
    while (clock.elapsed() < 1200) {
        // The clock can pass 1200 after the loop test; the floor of 1 keeps the timeout from going
        // negative, and -1 would make Qt wait without limit.
        if (socket.waitForReadyRead(int(qMax<qint64>(1, 1200 - clock.elapsed())))) {
            if (firstAt < 0)
                firstAt = clock.elapsed();
            received += socket.readAll();
        }
    }
    QCOMPARE(Bytes::show(received), Bytes::show(record + record));
    // The first record goes out half a second after the connection, not at once.
    QVERIFY2(firstAt >= 450 && firstAt < 800, qPrintable(QString::number(firstAt)));
}

void BeaconTest::oneClientAtATime()
{
    QTcpSocket first;
    QVERIFY(connectBeacon(first));
    QVERIFY(first.waitForReadyRead(2000));

    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, ServerSide::Info::Port);
    QVERIFY(!second.waitForConnected(1000));
    // A refusal, not a timeout, is required: the port must not be listening while the first client
    // is connected.
    QCOMPARE(second.error(), QAbstractSocket::ConnectionRefusedError);

    first.disconnectFromHost();
    // Runs the event loop so that the disconnection completes, and gives the server time to listen
    // again.
    QTest::qWait(100);

    QTcpSocket third;
    QVERIFY(connectBeacon(third));
    QVERIFY(third.waitForReadyRead(2000));
    QTest::qWait(50);
    // The 50 ms above let the rest of a split record arrive; left() drops whatever follows the
    // first one.
    QCOMPARE(Bytes::show(third.readAll().left(expectedRecord().size())), Bytes::show(expectedRecord()));
}

QTEST_GUILESS_MAIN(BeaconTest)
#include "tst_beacon.moc"
