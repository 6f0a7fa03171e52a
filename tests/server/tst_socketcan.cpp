// The instrument's own CAN path: the server started with no SERVERSIDE_CAN_* variables, on Qt's socketcan
// plug-in and a Linux CAN interface can0, with the simulator on the same interface. Runs on the socketcan
// bench only (scripts/vm.sh); elsewhere it skips. What this path adds to the virtual bus: the kernel hands
// over several frames in one read, a write can fail because the interface is down, and the bit rate the
// plug-in asks for cannot always be applied.

#include "BusLog.h"
#include "LinkFlags.h"
#include "SystemBench.h"
#include "hardware/Assistant.h"

#include "records/CommandReport.h"
#include "records/CommandTask.h"
#include "records/ErrorReport.h"
#include "records/FindTask.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QTest>

#include <memory>

namespace {

CommandTask ping(quint32 identifier)
{
    return CommandTask(identifier, QByteArrayLiteral("hardResponse"), QByteArray("\x00\x01", 2), 0);
}

// At once, not through `ip`: the test must act while a task is still on the bus.
bool setInterfaceUp(bool up)
{
    return setLinkUp("can0", up);
}

} // namespace

class SocketCanTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsAsOnTheInstrument();
    void severalFramesInOneRead();
    void writeWhileDown();
    void downAndUpDuringTask();

private:
    // A fresh server's first exchange under software emulation can miss its reply window while the
    // emulator translates that path; one ping, whatever its answer, makes the path warm.
    bool warmUp();

    SystemBench m_bench;
};

void SocketCanTest::initTestCase()
{
    if (!SystemBench::onSocketCan())
        QSKIP("needs the socketcan bench (scripts/vm.sh)");
    QVERIFY(m_bench.startSimulator());
}

void SocketCanTest::init()
{
    QVERIFY(setInterfaceUp(true));
    QVERIFY(m_bench.startServer());
}

void SocketCanTest::cleanup()
{
    (void)setInterfaceUp(true);
    m_bench.stopServer();
}

bool SocketCanTest::warmUp()
{
    (void)m_bench.answer(ping(1));
    if (!m_bench.waitForRecoveryEnd())
        return false;
    m_bench.sim().clear();
    return true;
}

void SocketCanTest::startsAsOnTheInstrument()
{
    // The plug-in asks for 500000 bit/s, which it cannot set here; the device opens at the interface's rate.
    QVERIFY(m_bench.server().waitForErrorLine(
        QStringLiteral("qt.canbus.plugins.socketcan: Cannot apply parameter: 4 with value: 500000.")));
    QVERIFY(warmUp());

    const std::unique_ptr<Report> report = m_bench.answer(ping(2));
    const auto* result = reportAs<CommandReport>(report);
    QVERIFY(result != nullptr);
    QCOMPARE(result->result(), QStringLiteral("OK"));
    QCOMPARE(BusLog::renumberedLog(result->records()),
             (QStringList{QStringLiteral("| o | [1]TX   | Ping         | 0x01 | "),
                          QStringLiteral("| i | [1]TX   | RePing       | 0x01 | ")}));
    QCOMPARE(BusLog::renumberedFrames(m_bench.sim().received()), QStringList{QStringLiteral("1: 00 01")});
}

void SocketCanTest::severalFramesInOneRead()
{
    // What the kernel gives a reader that comes late: every frame queued since, in one framesReceived.
    std::unique_ptr<QCanBusDevice> listener(QCanBus::instance()->createDevice(QStringLiteral("socketcan"),
                                                                              QStringLiteral("can0")));
    QVERIFY(listener != nullptr);
    QVERIFY(listener->connectDevice());
    int reads = 0;
    connect(listener.get(), &QCanBusDevice::framesReceived, this, [&reads] { ++reads; });
    QList<QCanBusFrame> burst;
    for (int i = 0; i < 20; ++i)
        burst.append(QCanBusFrame(4, QByteArray("\x0f") + char(i)));
    m_bench.sim().batch(burst);
    QThread::msleep(200);
    QVERIFY(QTest::qWaitFor([&] { return listener->framesAvailable() == 20; }, 2000));
    QCOMPARE(reads, 1);

    // The server: a failure message amid a burst of stray replies starts the recovery, and the log keeps
    // every frame of the burst in order.
    QVERIFY(warmUp());
    burst.insert(10, QCanBusFrame(1, QByteArray("\x2a\x03", 2)));
    m_bench.sim().batch(burst);
    QVERIFY(m_bench.waitForRecovery());
    QVERIFY(m_bench.client().receivesNothing(50)); // no worker ran, so no report
    QVERIFY(m_bench.waitForRecoveryEnd());
    const std::unique_ptr<Report> report = m_bench.answer(ping(3));
    QVERIFY(reportAs<CommandReport>(report) != nullptr);
}

void SocketCanTest::writeWhileDown()
{
    QVERIFY(warmUp());
    QVERIFY(setInterfaceUp(false));
    m_bench.client().send(ping(2));
    const std::unique_ptr<Report> report = m_bench.client().waitForReport(5000);
    const auto* error = reportAs<ErrorReport>(report);
    QVERIFY(error != nullptr);
    QCOMPARE(error->identifier(), quint32(2));
    QCOMPARE(error->errorString(), QStringLiteral("Data bus error\nCore::on_errorOccurred, error == Network is down"));
    QVERIFY(m_bench.client().receivesNothing(200)); // the failed send is no second answer

    // Back up, the server serves again once its recovery has ended.
    QVERIFY(setInterfaceUp(true));
    QVERIFY(m_bench.waitForRecoveryEnd(30000));
    const std::unique_ptr<Report> again = m_bench.answer(ping(3));
    const auto* result = reportAs<CommandReport>(again);
    QVERIFY(result != nullptr);
    QCOMPARE(result->result(), QStringLiteral("OK"));
}

void SocketCanTest::downAndUpDuringTask()
{
    QVERIFY(warmUp());
    // Silent modules keep the discovery on the bus for a reply window each. All of them: a module that
    // answers is asked for its firmware next, and a link that goes down during that wait ends the task
    // with the missed reply instead; the discovery's order is the hash order of the module set.
    for (const quint8 module : Assistant::hardwareIdentifiers(0))
        m_bench.sim().module(0, module).silent();
    m_bench.client().send(FindTask(7, false, 0));
    QVERIFY(m_bench.sim().waitForFrames(3));
    QVERIFY(setInterfaceUp(false));
    const std::unique_ptr<Report> report = m_bench.client().waitForReport(5000);
    const auto* error = reportAs<ErrorReport>(report);
    QVERIFY(error != nullptr);
    QCOMPARE(error->identifier(), quint32(7));
    QCOMPARE(error->errorString(), QStringLiteral("Data bus error\nCore::on_errorOccurred, error == Network is down"));

    // The recovery after the link comes back needs the modules to answer.
    m_bench.sim().reset();
    QVERIFY(setInterfaceUp(true));
    QVERIFY(m_bench.waitForRecoveryEnd(30000));
    QVERIFY(m_bench.client().receivesNothing(200));
    const std::unique_ptr<Report> again = m_bench.answer(ping(8));
    QVERIFY(reportAs<CommandReport>(again) != nullptr);
}

QTEST_GUILESS_MAIN(SocketCanTest)
#include "tst_socketcan.moc"
