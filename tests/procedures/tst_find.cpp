// Module discovery and the hub count through the real server on the simulated instrument: every module
// of the main unit with its firmware, silent modules, a missed firmware read, a further hub with and
// without the plus flag and the hub count afterwards, the controller board of the tool board, and the
// hub-count task's rule and effect.

#include "BusLog.h"
#include "SystemBench.h"

#include "records/ErrorReport.h"
#include "records/FindReport.h"
#include "records/FindTask.h"
#include "records/HubsReport.h"
#include "records/HubsTask.h"
#include "records/SensorsReport.h"
#include "records/SensorsTask.h"

#include <QRegularExpression>
#include <QTest>

namespace {

namespace Command = SimCodes::Command;
using Found = QMap<QString, QPair<bool, quint16>>;

// The long names of the main unit's modules by hardware identifier.
const QMap<quint8, QString>& mainUnitNames()
{
    static const QMap<quint8, QString> names{
        {0, "[1] Supply manager"},
        {1, "[1] Transmitter"},
        {2, "[1] Switch #1"},
        {3, "[1] Switch #2"},
        {4, "[1] Output current receiver"},
        {5, "[1] Input voltage receiver #01"},
        {6, "[1] Input voltage receiver #02"},
        {7, "[1] Input voltage receiver #03"},
        {8, "[1] Input voltage receiver #04"},
        {9, "[1] Input voltage receiver #05"},
        {10, "[1] Input voltage receiver #06"},
        {11, "[1] Input voltage receiver #07"},
        {12, "[1] Input voltage receiver #08"},
        {13, "[1] Input voltage receiver #09"},
        {14, "[1] Input voltage receiver #10"},
        {15, "[1] Input voltage receiver #11"},
    };
    return names;
}

// A firmware version of its own for every module, so that no entry can pass for another's.
quint16 firmwareOf(quint8 hub, quint8 hardwareIdentifier)
{
    return quint16(0x0100 * (hub + 1) + hardwareIdentifier);
}

} // namespace

class FindTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void mainUnit_data();
    void mainUnit();
    void missedFirmwareRead();
    void furtherHubRefused_data();
    void furtherHubRefused();
    void furtherHubWithPlus();
    void controllerBoard_data();
    void controllerBoard();
    void hubCount_data();
    void hubCount();

private:
    // A fresh server; the simulator's modules each with their own firmware.
    void start(bool toolBoard = false);
    // The supply readings of a later task tell which hubs it walked.
    QList<quint8> hubsWalked();
    ModuleSim& sim() { return m_bench.sim(); }

    SystemBench m_bench;
};

void FindTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

void FindTest::cleanup()
{
    m_bench.stopServer();
}

void FindTest::start(bool toolBoard)
{
    QVERIFY(m_bench.startServer(SystemBench::VirtualCan, toolBoard));
    for (int hub = 0; hub < sim().hubs(); ++hub) {
        for (const quint8 id : SimCodes::hubModules(quint8(hub)))
            sim().module(quint8(hub), id).setFirmware(firmwareOf(quint8(hub), id));
    }
    sim().clear();
}

QList<quint8> FindTest::hubsWalked()
{
    const std::unique_ptr<Report> answer = m_bench.answer(SensorsTask(900));
    const auto* report = reportAs<SensorsReport>(answer);
    return report != nullptr ? report->hubsSensorsData().keys() : QList<quint8>{255};
}

void FindTest::mainUnit_data()
{
    QTest::addColumn<QList<quint8>>("silent");
    QTest::newRow("every module answers") << QList<quint8>{};
    QTest::newRow("silent transmitter and receivers") << QList<quint8>{1, 7, 15};
}

void FindTest::mainUnit()
{
    QFETCH(QList<quint8>, silent);

    start();
    for (const quint8 id : silent)
        sim().module(0, id).silent();
    const std::unique_ptr<Report> answer = m_bench.answer(FindTask(3, false, 0));
    const auto* report = reportAs<FindReport>(answer);
    QVERIFY(report != nullptr);
    QCOMPARE(report->identifier(), quint32(3));

    Found expected;
    for (auto name = mainUnitNames().cbegin(); name != mainUnitNames().cend(); ++name) {
        const bool answers = !silent.contains(name.key());
        expected.insert(name.value(), {answers, answers ? firmwareOf(0, name.key()) : quint16(0)});
    }
    QCOMPARE(report->devicesNamesStatesFirmwares(), expected);
    // One ping each, and a firmware read of each module that answered.
    for (auto name = mainUnitNames().cbegin(); name != mainUnitNames().cend(); ++name) {
        QCOMPARE(BusLog::commands(sim(), name.key(), Command::Ping).size(), 1);
        QCOMPARE(BusLog::commands(sim(), name.key(), Command::Firmware).size(), silent.contains(name.key()) ? 0 : 1);
    }
    QCOMPARE(BusLog::commands(sim(), 50, Command::Ping).size(), 0);
}

void FindTest::missedFirmwareRead()
{
    start();
    sim().module(0, 9).ignore(Command::Firmware);
    const std::unique_ptr<Report> answer = m_bench.answer(FindTask(4, false, 0));
    const auto* error = reportAs<ErrorReport>(answer);
    QVERIFY(error != nullptr);
    const QList<SimFrame> reads = BusLog::commands(sim(), 9, Command::Firmware);
    QCOMPARE(reads.size(), 1);
    QCOMPARE(error->errorString(),
             QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                            "[1] Input voltage receiver #05 [0x00000009|0x0e.0x%1.0xXX.0xXX]")
                 .arg(quint8(reads.first().payload().at(1)), 2, 16, QLatin1Char('0')));
    // Discovery ends at the failed read: nothing is pinged after it.
    const QStringList frames = BusLog::words(BusLog::beforeRecovery(sim()));
    QCOMPARE(frames.last(), QStringLiteral("9:1"));
    QCOMPARE(frames.filter(QRegularExpression(":0$")).size(), frames.filter(QRegularExpression(":1$")).size());
}

void FindTest::furtherHubRefused_data()
{
    QTest::addColumn<bool>("plus");
    QTest::addColumn<int>("hub");
    QTest::newRow("hub 1 without plus") << false << 1;
    QTest::newRow("hub 2 with plus") << true << 2;
    QTest::newRow("hub 255 with plus") << true << 255;
}

void FindTest::furtherHubRefused()
{
    QFETCH(bool, plus);
    QFETCH(int, hub);

    sim().setHubs(3);
    start();
    QCOMPARE(m_bench.error(FindTask(5, plus, quint8(hub))),
             QStringLiteral("Invalid task\nFindThread::validateTask, hub == %1, !Assistant::validateHub(hub)").arg(hub));
    QVERIFY(BusLog::beforeRecovery(sim()).isEmpty());
    // The count is back, also after a failed validation.
    QCOMPARE(hubsWalked(), QList<quint8>{0});
}

void FindTest::furtherHubWithPlus()
{
    sim().setHubs(2);
    start();
    sim().module(1, 3).silent();
    const std::unique_ptr<Report> answer = m_bench.answer(FindTask(6, true, 1));
    const auto* report = reportAs<FindReport>(answer);
    QVERIFY(report != nullptr);
    const Found expected{
        {"[2] Supply manager", {true, firmwareOf(1, 0)}},
        {"[2] Switch #1", {true, firmwareOf(1, 2)}},
        {"[2] Switch #2", {false, 0}},
        {"[2] LH transceiver", {true, firmwareOf(1, 239)}},
    };
    QCOMPARE(report->devicesNamesStatesFirmwares(), expected);
    // Only the further hub is addressed.
    for (const SimFrame& frame : sim().received())
        QVERIFY2(frame.frameId() >= 100, qPrintable(frame.toString()));
    QCOMPARE(hubsWalked(), QList<quint8>{0});
}

void FindTest::controllerBoard_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("the board answers") << true;
    QTest::newRow("the board is silent") << false;
}

void FindTest::controllerBoard()
{
    QFETCH(bool, answers);

    start(true);
    if (!answers)
        sim().controllerBoard().silent();
    const std::unique_ptr<Report> answer = m_bench.answer(FindTask(7, false, 0));
    const auto* report = reportAs<FindReport>(answer);
    QVERIFY(report != nullptr);
    const Found found = report->devicesNamesStatesFirmwares();
    QCOMPARE(found.size(), 17);
    QCOMPARE(found.value(QStringLiteral("[1] BPI-M1+")),
             (QPair<bool, quint16>(answers, answers ? firmwareOf(0, 50) : quint16(0))));
    QCOMPARE(found.value(QStringLiteral("[1] Transmitter")), (QPair<bool, quint16>(true, firmwareOf(0, 1))));
}

void FindTest::hubCount_data()
{
    QTest::addColumn<int>("hubs");
    QTest::addColumn<QString>("error");
    const QString refused =
        QStringLiteral("Invalid task\nHubsThread::validateTask, hubs == %1, 0 == hubs || hubs > Hardware::Hubs::Max");
    QTest::newRow("1") << 1 << QString();
    QTest::newRow("0") << 0 << refused.arg(0);
    QTest::newRow("2") << 2 << refused.arg(2);
    QTest::newRow("255") << 255 << refused.arg(255);
}

void FindTest::hubCount()
{
    QFETCH(int, hubs);
    QFETCH(QString, error);

    sim().setHubs(2);
    start();
    const std::unique_ptr<Report> answer = m_bench.answer(HubsTask(8, quint8(hubs)));
    QVERIFY(answer != nullptr);
    QCOMPARE(answer->identifier(), quint32(8));
    if (error.isEmpty()) {
        QVERIFY(reportAs<HubsReport>(answer) != nullptr);
        // Nothing goes on the bus.
        QVERIFY(answer->records().isEmpty());
        QVERIFY(sim().received().isEmpty());
    } else {
        QCOMPARE(reportAs<ErrorReport>(answer)->errorString(), error);
        QVERIFY(BusLog::beforeRecovery(sim()).isEmpty());
    }
    // Later tasks walk the one hub either way, and a further hub is still out of bounds.
    QCOMPARE(hubsWalked(), QList<quint8>{0});
    QVERIFY(m_bench.error(FindTask(9, false, 1)).contains(QStringLiteral("hub == 1")));
}

QTEST_GUILESS_MAIN(FindTest)
#include "tst_find.moc"
