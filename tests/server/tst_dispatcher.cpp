// The dispatcher while a worker runs: supply readings from the cache at once, other tasks refused, and
// the running task still answered.

#include "SystemBench.h"

#include "records/CommandReport.h"
#include "records/CommandTask.h"
#include "records/ErrorReport.h"
#include "records/SensorsReport.h"
#include "records/SensorsTask.h"

#include <QTest>

class DispatcherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cachedReadingsWhileAWorkerRuns();

private:
    SystemBench m_bench;
};

void DispatcherTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
    QVERIFY(m_bench.startServer());
}

void DispatcherTest::cleanupTestCase()
{
    m_bench.stopServer();
}

void DispatcherTest::cachedReadingsWhileAWorkerRuns()
{
    // The readings must be set before the command below, because its reply is what fills the
    // cache.
    m_bench.sim().supplyManager().setExternalSupplyVoltage(12345).setInternalSupplyVoltage(11111).setBatteryCharge(true);
    m_bench.client().send(CommandTask(1, QByteArrayLiteral("smSupplyVoltage"), QByteArray(1, '\0'), 0));
    // Waiting for the report makes sure that the first worker has its reply before the next task
    // is sent.
    QVERIFY(reportAs<CommandReport>(m_bench.client().waitForReport()) != nullptr);

    // A command that keeps its worker busy for a while.
    m_bench.client().send(CommandTask(2, QByteArrayLiteral("txStop"), QByteArray(), 1500));
    // Gives the server time to start the worker, so that the tasks below find it running.
    QTest::qWait(100);

    m_bench.client().send(SensorsTask(3));
    // The short limit is part of the test: the answer must come from the cache, ahead of the
    // report for task 2, which was sent earlier.
    const std::unique_ptr<Report> cached = m_bench.client().waitForReport(300);
    const auto* sensors = reportAs<SensorsReport>(cached);
    QVERIFY(sensors != nullptr);
    QCOMPARE(sensors->identifier(), quint32(3));
    // A cached answer carries no traffic log, unlike the command's own report at the end.
    QVERIFY(sensors->records().isEmpty());
    // Only hub 0 was read by the first command, so no other hub may appear.
    QCOMPARE(sensors->hubsSensorsData().keys(), QList<quint8>{0});
    const SensorsData hub = sensors->hubsSensorsData().value(0);
    // One supply voltage command fills all four readings, which are checked one by one below.
    QCOMPARE(hub.sensors(), (QSet<quint8>{0, 1, 2, 3}));
    QCOMPARE(hub.externalSupplyVoltage(), 12345.0f);
    QCOMPARE(hub.internalSupplyVoltage(), 11111.0f);
    QVERIFY(hub.circuitBreaker());
    QVERIFY(hub.batteryCharge());

    m_bench.client().send(CommandTask(4, QByteArrayLiteral("txStop"), QByteArray(), 0));
    const std::unique_ptr<Report> refused = m_bench.client().waitForReport(300);
    const auto* error = reportAs<ErrorReport>(refused);
    QVERIFY(error != nullptr);
    // The refusal carries the identifier of the refused task, not of the running one, so the
    // client can tell which task failed.
    QCOMPARE(error->identifier(), quint32(4));
    QCOMPARE(error->errorString(), QStringLiteral("Running another task\nCore::performTask, taskCode == 1, "
                                                  "m_minorThread == false, m_usualThread != nullptr"));

    // The running task goes on and answers with its log.
    const std::unique_ptr<Report> done = m_bench.client().waitForReport(3000);
    const auto* command = reportAs<CommandReport>(done);
    QVERIFY(command != nullptr);
    // Task 2 is answered last and with its own identifier, so neither the cached answer nor the
    // refusal has disturbed its worker.
    QCOMPARE(command->identifier(), quint32(2));
    QCOMPARE(command->result(), QStringLiteral("OK"));
    QCOMPARE(command->records().size(), 2);
}

QTEST_GUILESS_MAIN(DispatcherTest)
#include "tst_dispatcher.moc"
