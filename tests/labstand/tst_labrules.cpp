// The laboratory worker's task rules end to end: a refused task with its text and nothing sent to a module
// (every rule is tested on the worker in LabStandChecksTest); the marker file of the tool board; the hub
// count of the plus flag; and the tests that answer without the bus.

#include "LabBench.h"

#include <QTest>

namespace {

using Test = LabTask::Test;

} // namespace

class LabRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void refused_data();
    void refused();
    void passes_data();
    void passes();
    void toolBoard();
    void twoHubs();
    void withoutBus();

private:
    LabBench m_bench;
};

void LabRulesTest::initTestCase()
{
    QVERIFY(m_bench.start());
}

void LabRulesTest::cleanup()
{
    m_bench.stopServer();
}

void LabRulesTest::refused_data()
{
    QTest::addColumn<LabFields>("task");
    QTest::addColumn<QString>("diagnostic");

    // One of the test number and one of a test's own rules.
    QTest::newRow("test 17") << fields(Test(17)) << QStringLiteral("17");
    QTest::newRow("3 relay of a pair")
        << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; f.rowsRelays = {{0, 30}}; })
        << QStringLiteral("3, hardwareIdentifier == 0x02, relay == 30, !Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
}

void LabRulesTest::refused()
{
    QFETCH(LabFields, task);
    QFETCH(QString, diagnostic);
    QVERIFY(m_bench.prepare());
    QCOMPARE(m_bench.error(task.task()), LabBench::refusal(diagnostic));
    QCOMPARE(m_bench.workerFrames().size(), 0);
}

void LabRulesTest::passes_data()
{
    QTest::addColumn<LabFields>("task");
    QTest::addColumn<int>("silentHub");
    QTest::addColumn<int>("silentModule");

    // Borders that pass: the worker goes on to the bus, where its first module keeps silent, so that the
    // test ends at once.
    QTest::newRow("2 samples 500") << fields(Test(2), [](LabFields& f) { f.hardwareIdentifier = 4; f.samples = 500; })
                                   << 0 << 4;
    QTest::newRow("4 switch on hub 1 with plus")
        << fields(Test(4), [](LabFields& f) { f.hub = 1; f.hardwareIdentifier = 2; f.plus = true; }) << 1 << 2;
    QTest::newRow("6 relays 0 to 49") << fields(Test(6), [](LabFields& f) { f.firstRelay = 0; f.lastRelay = 49; })
                                      << 0 << 0;
    QTest::newRow("14 hub 1 with plus") << fields(Test(14), [](LabFields& f) { f.hub = 1; f.plus = true; }) << 1 << 2;
    QTest::newRow("16 pulse 40 pause 20") << fields(Test(16)) << 0 << 1;
}

void LabRulesTest::passes()
{
    QFETCH(LabFields, task);
    QFETCH(int, silentHub);
    QFETCH(int, silentModule);
    QVERIFY(m_bench.prepare());
    m_bench.sim().module(quint8(silentHub), quint8(silentModule)).silent();
    const QString error = m_bench.error(task.task());
    QVERIFY2(error.startsWith(QStringLiteral("Device does not respond")), qPrintable(error));
    QVERIFY(!m_bench.workerFrames().isEmpty());
}

void LabRulesTest::toolBoard()
{
    QVERIFY(m_bench.prepare(true));
    for (int test = 5; test <= 16; ++test) {
        // Every other field would break a rule too: the marker comes first.
        LabFields f = fields(Test(test), [](LabFields& f) {
            f.hub = 9;
            f.cycles = 0;
            f.samples = 0;
            f.firstRelay = 60;
            f.pulse = 0;
        });
        QCOMPARE(m_bench.error(f.task()), LabBench::refusal(QStringLiteral("%1, ToolBoard::on()").arg(test)));
    }
    QCOMPARE(m_bench.workerFrames().size(), 0);
    // The module tests do not look at the marker.
    const std::unique_ptr<Report> report = m_bench.run(
        fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; f.rowsRelays = {{1, 3}}; }).task());
    QVERIFY(report != nullptr);
    QVERIFY(lab(report)->ok());
}

void LabRulesTest::twoHubs()
{
    QVERIFY(m_bench.prepare());
    // Refused with plus set: the count comes back, and hub 1 is refused again without plus.
    QCOMPARE(m_bench.error(fields(Test(14), [](LabFields& f) { f.hub = 1; f.cycles = 0; f.plus = true; }).task()),
             LabBench::refusal(QStringLiteral("14, 0 == cycles")));
    QCOMPARE(m_bench.error(fields(Test(10), [](LabFields& f) { f.hub = 1; }).task()),
             LabBench::refusal(QStringLiteral("10, hub == 1, !Assistant::validateHub(hub)")));
    const std::unique_ptr<Report> report = m_bench.run(fields(Test(10), [](LabFields& f) { f.hub = 1; f.plus = true; }).task());
    QVERIFY(report != nullptr);
    QCOMPARE(lab(report)->text(), QStringLiteral("OK"));
}

void LabRulesTest::withoutBus()
{
    QVERIFY(m_bench.prepare());
    for (const Test test : {Test(8), Test(10)}) {
        const std::unique_ptr<Report> report = m_bench.run(fields(test).task(21));
        QVERIFY(report != nullptr);
        const LabReport* answer = lab(report);
        QCOMPARE(answer->identifier(), quint32(21));
        QVERIFY(answer->ok());
        QCOMPARE(answer->text(), QStringLiteral("OK"));
        QVERIFY(answer->samples().isEmpty());
        QVERIFY(answer->records().isEmpty());
    }
    QCOMPARE(m_bench.sim().received().size(), 0);
}

QTEST_GUILESS_MAIN(LabRulesTest)
#include "tst_labrules.moc"
