// Supply readings through the real server on the simulated instrument: the readings and frames of a run,
// a silent supply manager and missing readings with what the cache keeps, the cached answer while a
// measurement runs, a supply task overtaken by the next task, and a further hub counted while a dropped
// two-hub task still runs.

#include "BusLog.h"
#include "SystemBench.h"
#include "TaskSamples.h"

#include "records/CancelReport.h"
#include "records/CancelTask.h"
#include "records/CommandReport.h"
#include "records/CommandTask.h"
#include "records/ErrorReport.h"
#include "records/FindTask.h"
#include "records/HubsReport.h"
#include "records/HubsTask.h"
#include "records/InitializeTask.h"
#include "records/SensorsReport.h"
#include "records/SensorsTask.h"
#include "records/SpReport.h"
#include "records/SpTask.h"

#include <QTest>

#include <algorithm>

namespace {

namespace Command = SimCodes::Command;
constexpr quint8 SupplyManager = 0;
constexpr quint8 Broadcast = 255;

// A command that keeps its worker busy for a while, so that a supply task is answered from the cache.
CommandTask busyCommand(quint32 identifier)
{
    return CommandTask(identifier, QByteArrayLiteral("txStop"), QByteArray(), 600);
}

struct Readings
{
    float externalSupplyVoltage;
    float internalSupplyVoltage;
    bool circuitBreaker;
    bool batteryCharge;
};

} // namespace

Q_DECLARE_METATYPE(Readings)

class SensorsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainUnit_data();
    void mainUnit();
    void silentSupplyManagerKeepsTheCache();
    void missedReadingFailsAndEmptiesTheCache();
    void cachedWhileAMeasurementRuns();
    void overtakenByTheNextTask_data();
    void overtakenByTheNextTask();
    void furtherHubWhileADroppedTwoHubTaskRuns();

private:
    // The cached readings, asked for while a busy command runs; the command is then waited for.
    QMap<quint8, SensorsData> cachedReadings(quint32 identifier);
    ModuleSim& sim() { return m_bench.sim(); }
    TestClient& client() { return m_bench.client(); }

    SystemBench m_bench;
};

void SensorsTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

void SensorsTest::init()
{
    QVERIFY(m_bench.startServer());
}

void SensorsTest::cleanup()
{
    m_bench.stopServer();
}

QMap<quint8, SensorsData> SensorsTest::cachedReadings(quint32 identifier)
{
    // After a failure the recovery runs a moment, and refuses every task meanwhile.
    if (reportIf<HubsReport>(m_bench.answer(HubsTask(identifier, 1))) == nullptr) {
        QTest::qFail("the recovery did not end", __FILE__, __LINE__);
        return {};
    }
    client().send(busyCommand(identifier));
    QTest::qWait(100);
    client().send(SensorsTask(identifier + 1));
    const std::unique_ptr<Report> cached = client().waitForReport(500);
    const std::unique_ptr<Report> command = client().waitForReport(3000);
    const auto* sensors = reportAs<SensorsReport>(cached);
    if (sensors == nullptr || reportIf<CommandReport>(command) == nullptr || !sensors->records().isEmpty()
        || sensors->identifier() != identifier + 1) {
        QTest::qFail("no cached answer while the command ran", __FILE__, __LINE__);
        return {};
    }
    return sensors->hubsSensorsData();
}

void SensorsTest::mainUnit_data()
{
    QTest::addColumn<SimScript>("setup");
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<QStringList>("frames");

    const QStringList all{"0:0", "0:16", "0:17", "0:19", "0:21"};
    QTest::newRow("defaults") << SimScript([](ModuleSim&) {})
                              << Readings{12000, 12000, true, false} << all;
    // Low supplies and a tripped breaker are values, not errors.
    QTest::newRow("low, tripped, charging") << SimScript([](ModuleSim& sim) {
        sim.supplyManager().setExternalSupplyVoltage(10999).setInternalSupplyVoltage(65535).setCircuitBreaker(false)
            .setBatteryCharge(true);
    }) << Readings{10999, 65535, false, true} << all;
    // A supply manager that ignores these reads gives a closed breaker and a charging battery.
    QTest::newRow("breaker unanswered") << SimScript([](ModuleSim& sim) {
        sim.supplyManager().setCircuitBreaker(false).ignore(Command::SMFuse);
    }) << Readings{12000, 12000, true, false} << all;
    QTest::newRow("charge unanswered") << SimScript([](ModuleSim& sim) {
        sim.supplyManager().ignore(Command::SMGetC);
    }) << Readings{12000, 12000, true, true} << all;
}

void SensorsTest::mainUnit()
{
    QFETCH(SimScript, setup);
    QFETCH(Readings, readings);
    QFETCH(QStringList, frames);

    setup(sim());
    sim().clear();
    const std::unique_ptr<Report> answer = m_bench.answer(SensorsTask(7));
    const auto* report = reportAs<SensorsReport>(answer);
    QVERIFY(report != nullptr);
    QCOMPARE(report->identifier(), quint32(7));
    QCOMPARE(report->hubsSensorsData().keys(), QList<quint8>{0});
    const SensorsData hub = report->hubsSensorsData().value(0);
    QCOMPARE(hub.sensors(), (QSet<quint8>{SensorsData::ExternalSupplyVoltage, SensorsData::InternalSupplyVoltage,
                                          SensorsData::CircuitBreaker, SensorsData::BatteryCharge}));
    QCOMPARE(hub.externalSupplyVoltage(), readings.externalSupplyVoltage);
    QCOMPARE(hub.internalSupplyVoltage(), readings.internalSupplyVoltage);
    QCOMPARE(hub.circuitBreaker(), readings.circuitBreaker);
    QCOMPARE(hub.batteryCharge(), readings.batteryCharge);
    QCOMPARE(BusLog::words(sim().received()).mid(0, frames.size()), frames);
    QVERIFY(!report->records().isEmpty());

    // The run also brought the cache up to date.
    const SensorsData cached = cachedReadings(8).value(0);
    QCOMPARE(cached.externalSupplyVoltage(), readings.externalSupplyVoltage);
    QCOMPARE(cached.circuitBreaker(), readings.circuitBreaker);
}

void SensorsTest::silentSupplyManagerKeepsTheCache()
{
    sim().supplyManager().setExternalSupplyVoltage(12345);
    QVERIFY(reportAs<SensorsReport>(m_bench.answer(SensorsTask(1))) != nullptr);

    sim().supplyManager().silent();
    sim().clear();
    const std::unique_ptr<Report> answer = m_bench.answer(SensorsTask(2));
    const auto* report = reportAs<SensorsReport>(answer);
    QVERIFY(report != nullptr);
    QVERIFY(report->hubsSensorsData().isEmpty());
    // Only the ping: a hub that does not answer is not read.
    QCOMPARE(BusLog::words(sim().received()), QStringList{"0:0"});

    const QMap<quint8, SensorsData> cached = cachedReadings(3);
    QCOMPARE(cached.keys(), QList<quint8>{0});
    QCOMPARE(cached.value(0).externalSupplyVoltage(), 12345.0f);
}

void SensorsTest::missedReadingFailsAndEmptiesTheCache()
{
    QVERIFY(reportAs<SensorsReport>(m_bench.answer(SensorsTask(1))) != nullptr);
    sim().supplyManager().ignore(Command::SMExt);
    sim().clear();
    const QString error = m_bench.error(SensorsTask(2));
    const QList<SimFrame> reads = BusLog::commands(sim(), SupplyManager, Command::SMExt);
    QCOMPARE(reads.size(), 1);
    const quint8 identifier = quint8(reads.first().payload().at(1));
    QCOMPARE(error, QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= "
                                   "timeOut\n[1] Supply manager [0x00000000|0x1f.0x%1.0xXX.0xXX]")
                        .arg(identifier, 2, 16, QLatin1Char('0')));
    // Nothing after the missed read; the hub's earlier readings are gone from the cache.
    QCOMPARE(BusLog::words(BusLog::beforeRecovery(sim())), (QStringList{"0:0", "0:16"}));
    sim().supplyManager().normal();
    QVERIFY(cachedReadings(3).isEmpty());
}

void SensorsTest::cachedWhileAMeasurementRuns()
{
    QVERIFY(reportAs<Report>(m_bench.answer(InitializeTask(1, 0, false, {}))) != nullptr);
    // Fifty self-potential samples: a second of acquisition.
    QVERIFY(m_bench.answer(TaskSamples::settingsTask(2, TaskSamples::with([](TaskSamples::Values& v) {
                               v.selfPotentialSamples = 50;
                           }))) != nullptr);
    sim().supplyManager().setExternalSupplyVoltage(11500).setBatteryCharge(true);
    sim().clear();

    client().send(SpTask(3, {{0, {HubElectrode(0, 1), HubElectrode(0, 2)}}}));
    QVERIFY(!BusLog::waitForCommand(sim(), Broadcast, Command::RStart).payload().isEmpty());
    client().send(SensorsTask(4));
    const std::unique_ptr<Report> cached = client().waitForReport(300);
    const auto* sensors = reportAs<SensorsReport>(cached);
    QVERIFY(sensors != nullptr);
    QCOMPARE(sensors->identifier(), quint32(4));
    QVERIFY(sensors->records().isEmpty());
    // The measurement's own supply check filled the cache.
    QCOMPARE(sensors->hubsSensorsData().value(0).externalSupplyVoltage(), 11500.0f);
    QVERIFY(sensors->hubsSensorsData().value(0).batteryCharge());

    const std::unique_ptr<Report> measured = client().waitForReport(5000);
    const auto* sp = reportAs<SpReport>(measured);
    QVERIFY(sp != nullptr);
    QCOMPARE(sp->identifier(), quint32(3));
    QCOMPARE(sp->samples(), quint16(50));
}

void SensorsTest::overtakenByTheNextTask_data()
{
    QTest::addColumn<int>("next");
    QTest::newRow("by another supply task") << 10;
    QTest::newRow("by a hub-count task") << 6;
    QTest::newRow("by a cancel") << 0;
}

void SensorsTest::overtakenByTheNextTask()
{
    QFETCH(int, next);

    // Slow but in time: the first worker is still reading when the next task comes.
    sim().supplyManager().delay(8);
    sim().clear();
    client().send(SensorsTask(1));
    QVERIFY(!BusLog::waitForCommand(sim(), SupplyManager, Command::Ping).payload().isEmpty());
    std::unique_ptr<Task> task;
    if (next == 10)
        task = std::make_unique<SensorsTask>(2);
    else if (next == 6)
        task = std::make_unique<HubsTask>(2, 1);
    else
        task = std::make_unique<CancelTask>(2);
    client().send(*task);

    const std::unique_ptr<Report> answer = client().waitForReport(3000);
    QVERIFY(answer != nullptr);
    QCOMPARE(answer->identifier(), quint32(2));
    QCOMPARE(int(answer->code()), next);
    if (next == 10)
        QCOMPARE(reportAs<SensorsReport>(answer)->hubsSensorsData().keys(), QList<quint8>{0});
    else if (next == 0)
        QVERIFY(!BusLog::waitForCommand(sim(), 1, Command::TStop).payload().isEmpty());
    // The first task never gets a report of its own.
    QVERIFY(client().receivesNothing(300));
}

void SensorsTest::furtherHubWhileADroppedTwoHubTaskRuns()
{
    // The tool board's recovery only sends two frames and waits for nothing.
    m_bench.stopServer();
    QVERIFY(m_bench.startServer(SystemBench::VirtualCan, true));
    sim().setHubs(2);
    sim().supplyManager(1).setExternalSupplyVoltage(10000).setInternalSupplyVoltage(11500).setBatteryCharge(true);
    for (const quint8 id : SimCodes::hubModules(0)) {
        if (id != SupplyManager)
            sim().module(0, id).silent();
    }

    // A two-hub discovery of the main unit, dropped by a cancel while it waits for a silent module: it
    // runs on, counting two hubs, through the time-outs of its remaining pings.
    client().send(FindTask(1, true, 0));
    QVERIFY(QTest::qWaitFor(
        [this] {
            const QList<SimFrame> frames = sim().received();
            return std::any_of(frames.cbegin(), frames.cend(), [](const SimFrame& frame) {
                return frame.frameId() != SupplyManager && quint8(frame.payload().at(0)) == Command::Ping;
            });
        },
        2000));
    client().send(CancelTask(2));
    QVERIFY(reportAs<CancelReport>(client().waitForReport()) != nullptr);

    // A count set meanwhile waits for the last two-hub task to end.
    QVERIFY(reportAs<HubsReport>(m_bench.answer(HubsTask(3, 1))) != nullptr);
    const std::unique_ptr<Report> both = m_bench.answer(SensorsTask(4));
    const auto* twoHubs = reportAs<SensorsReport>(both);
    QVERIFY(twoHubs != nullptr);
    QCOMPARE(twoHubs->hubsSensorsData().keys(), (QList<quint8>{0, 1}));
    const SensorsData further = twoHubs->hubsSensorsData().value(1);
    // No breaker on a further hub.
    QCOMPARE(further.sensors(), (QSet<quint8>{SensorsData::ExternalSupplyVoltage, SensorsData::InternalSupplyVoltage,
                                              SensorsData::BatteryCharge}));
    QCOMPARE(further.externalSupplyVoltage(), 10000.0f);
    QCOMPARE(further.internalSupplyVoltage(), 11500.0f);
    QVERIFY(further.batteryCharge());
    QCOMPARE(BusLog::commands(sim(), 100, Command::SMFuse).size(), 0);

    // Once the dropped discovery has ended, one hub again.
    QTest::qWait(500);
    sim().clear();
    const std::unique_ptr<Report> one = m_bench.answer(SensorsTask(5));
    const auto* oneHub = reportAs<SensorsReport>(one);
    QVERIFY(oneHub != nullptr);
    QCOMPARE(oneHub->hubsSensorsData().keys(), QList<quint8>{0});
    QCOMPARE(sim().supplyManager(1).commands(), 0);
}

QTEST_GUILESS_MAIN(SensorsTest)
#include "tst_sensors.moc"
