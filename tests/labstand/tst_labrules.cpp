// The laboratory worker's task rules end to end: each refused task with its text, in the order each test
// applies its rules, with nothing sent to a module; the marker file of the tool board; the hub count of
// the plus flag; and the tests that answer without the bus.

#include "LabBench.h"

#include <QTest>

namespace {

using Test = LabTask::Test;
using Edit = std::function<void(LabFields&)>;

const QString Invalid = QStringLiteral("Invalid task\nLabThread::validateTask, test == ");

LabFields fields(Test test, const Edit& edit = {})
{
    LabFields f;
    f.test = test;
    if (edit)
        edit(f);
    return f;
}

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
    // The refusals leave the modules as they were: one server serves them all.
    if (QTest::currentTestFunction() != QByteArray("refused"))
        m_bench.reset();
}

void LabRulesTest::refused_data()
{
    QTest::addColumn<LabFields>("task");
    QTest::addColumn<QString>("diagnostic");

    QTest::newRow("test 0") << fields(Test(0)) << QStringLiteral("0");
    QTest::newRow("test 17") << fields(Test(17)) << QStringLiteral("17");
    QTest::newRow("test -3") << fields(Test(-3)) << QStringLiteral("-3");
    QTest::newRow("1 cycles") << fields(Test(1), [](LabFields& f) { f.cycles = 0; }) << QStringLiteral("1, 0 == cycles");
    // The receiver rule comes first and ends in two closing parentheses.
    QTest::newRow("2 receiver before samples")
        << fields(Test(2), [](LabFields& f) { f.hardwareIdentifier = 3; f.samples = 0; })
        << QStringLiteral("2, hardwareIdentifier == 0x03, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier))");
    QTest::newRow("2 samples 0") << fields(Test(2), [](LabFields& f) { f.hardwareIdentifier = 4; f.samples = 0; })
                                 << QStringLiteral("2, samples == 0, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("2 samples 501") << fields(Test(2), [](LabFields& f) { f.hardwareIdentifier = 15; f.samples = 501; })
                                   << QStringLiteral("2, samples == 501, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("3 hub") << fields(Test(3), [](LabFields& f) { f.hub = 1; f.hardwareIdentifier = 1; })
                           << QStringLiteral("3, hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("3 switch") << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 239; })
                              << QStringLiteral("3, hardwareIdentifier == 0xef, !Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier))");
    QTest::newRow("3 pairs") << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; })
                             << QStringLiteral("3, rowsRelays.isEmpty() && rows.isEmpty()");
    QTest::newRow("3 row of a pair before offs")
        << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; f.rowsRelays = {{1, 3}, {7, 10}}; f.rows = {1}; })
        << QStringLiteral("3, row == 7, row >= Hardware::Switch::Property::Rows");
    QTest::newRow("3 relay of a pair")
        << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; f.rowsRelays = {{0, 30}}; })
        << QStringLiteral("3, hardwareIdentifier == 0x02, relay == 30, !Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    QTest::newRow("3 offs block 0") << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; f.rows = {1}; })
                                    << QStringLiteral("3, block == 0x0, !rows.isEmpty() && !Hardware::Switch::Property::Offs[block]");
    QTest::newRow("3 offs block 1 before the rows")
        << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 3; f.rowsRelays = {{6, 49}}; f.rows = {9}; })
        << QStringLiteral("3, block == 0x1, !rows.isEmpty() && !Hardware::Switch::Property::Offs[block]");
    QTest::newRow("4 hub before cycles") << fields(Test(4), [](LabFields& f) { f.hub = 1; f.cycles = 0; })
                                         << QStringLiteral("4, hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("4 cycles") << fields(Test(4), [](LabFields& f) { f.hardwareIdentifier = 2; f.cycles = 0; })
                              << QStringLiteral("4, 0 == cycles");
    QTest::newRow("4 receiver off the main unit")
        << fields(Test(4), [](LabFields& f) { f.hub = 1; f.hardwareIdentifier = 5; f.plus = true; })
        << QStringLiteral("4, hardwareIdentifier == 0x05, hub == 1, hub != 0");
    QTest::newRow("4 transmitter off the main unit")
        << fields(Test(4), [](LabFields& f) { f.hub = 1; f.hardwareIdentifier = 1; f.plus = true; })
        << QStringLiteral("4, hardwareIdentifier == 0x01, hub == 1, hub != 0");
    QTest::newRow("4 controller") << fields(Test(4), [](LabFields& f) { f.hardwareIdentifier = 239; })
                                  << QStringLiteral("4, hardwareIdentifier == 0xef, !Hardware::TransmitterController::Property::Available");
    QTest::newRow("4 other module") << fields(Test(4), [](LabFields& f) { f.hardwareIdentifier = 0; })
                                    << QStringLiteral("4, hardwareIdentifier == 0x00,");
    QTest::newRow("4 module 16") << fields(Test(4), [](LabFields& f) { f.hardwareIdentifier = 16; })
                                 << QStringLiteral("4, hardwareIdentifier == 0x10,");
    QTest::newRow("5 hub") << fields(Test(5), [](LabFields& f) { f.hub = 1; f.firstRelay = 50; })
                           << QStringLiteral("5, hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("5 first before samples") << fields(Test(5), [](LabFields& f) { f.firstRelay = 50; f.samples = 0; })
                                            << QStringLiteral("5, firstRelay == 50, !Assistant::validateSwitchRelay(firstRelay)");
    QTest::newRow("5 samples before index") << fields(Test(5), [](LabFields& f) { f.samples = 0; f.voltageIndex = 2048; })
                                            << QStringLiteral("5, samples == 0, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("5 index before last") << fields(Test(5), [](LabFields& f) { f.voltageIndex = 2048; f.lastRelay = 50; })
                                         << QStringLiteral("5, voltageIndex == 2048, !Assistant::validateVoltageIndex(voltageIndex)");
    QTest::newRow("5 last") << fields(Test(5), [](LabFields& f) { f.lastRelay = 50; })
                            << QStringLiteral("5, lastRelay == 50, !Assistant::validateSwitchRelay(lastRelay)");
    QTest::newRow("5 order") << fields(Test(5), [](LabFields& f) { f.firstRelay = 7; f.lastRelay = 7; })
                             << QStringLiteral("5, firstRelay == 7, lastRelay == 7, firstRelay >= lastRelay");
    QTest::newRow("6 order before parity") << fields(Test(6), [](LabFields& f) { f.firstRelay = 9; f.lastRelay = 3; })
                                           << QStringLiteral("6, firstRelay == 9, lastRelay == 3, firstRelay >= lastRelay");
    QTest::newRow("6 parity") << fields(Test(6), [](LabFields& f) { f.firstRelay = 0; f.lastRelay = 48; })
                              << QStringLiteral("6, firstRelay == 0, lastRelay == 48, (lastRelay - firstRelay) % 2 != 0");
    QTest::newRow("7 cycles before first") << fields(Test(7), [](LabFields& f) { f.cycles = 0; f.firstRelay = 60; })
                                           << QStringLiteral("7, 0 == cycles");
    QTest::newRow("7 index") << fields(Test(7), [](LabFields& f) { f.voltageIndex = 65535; })
                             << QStringLiteral("7, voltageIndex == 65535, !Assistant::validateVoltageIndex(voltageIndex)");
    QTest::newRow("9 cycles last") << fields(Test(9), [](LabFields& f) { f.cycles = 0; })
                                   << QStringLiteral("9, 0 == cycles");
    QTest::newRow("10 hub") << fields(Test(10), [](LabFields& f) { f.hub = 2; f.plus = true; })
                            << QStringLiteral("10, hub == 2, !Assistant::validateHub(hub)");
    QTest::newRow("11 last") << fields(Test(11), [](LabFields& f) { f.lastRelay = 255; })
                             << QStringLiteral("11, lastRelay == 255, !Assistant::validateSwitchRelay(lastRelay)");
    QTest::newRow("12 samples before index") << fields(Test(12), [](LabFields& f) { f.samples = 501; f.voltageIndex = 3000; })
                                             << QStringLiteral("12, samples == 501, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("14 hub 1 without plus") << fields(Test(14), [](LabFields& f) { f.hub = 1; })
                                           << QStringLiteral("14, hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("15 available") << fields(Test(15)) << QStringLiteral("15, !Hardware::TransmitterController::Property::Available");
    QTest::newRow("16 pulse 39") << fields(Test(16), [](LabFields& f) { f.pulse = 39; f.pause = 0; })
                                 << QStringLiteral("16, pulse == 39, pulse < Hardware::Transmitter::Property::StartTime");
    QTest::newRow("16 pause 19") << fields(Test(16), [](LabFields& f) { f.pause = 19; f.voltageIndex = 2048; })
                                 << QStringLiteral("16, pause == 19, pause < Hardware::Transmitter::Property::MinPause");
    QTest::newRow("16 index before cycles") << fields(Test(16), [](LabFields& f) { f.voltageIndex = 2048; f.cycles = 0; })
                                            << QStringLiteral("16, voltageIndex == 2048, !Assistant::validateVoltageIndex(voltageIndex)");
    QTest::newRow("16 cycles") << fields(Test(16), [](LabFields& f) { f.cycles = 0; })
                               << QStringLiteral("16, 0 == cycles");
}

void LabRulesTest::refused()
{
    QFETCH(LabFields, task);
    QFETCH(QString, diagnostic);
    if (!m_bench.prepared())
        QVERIFY(m_bench.prepare());
    m_bench.sim().clear();
    QCOMPARE(m_bench.error(task.task()), Invalid + diagnostic);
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
        QCOMPARE(m_bench.error(f.task()), Invalid + QStringLiteral("%1, ToolBoard::on()").arg(test));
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
             Invalid + QStringLiteral("14, 0 == cycles"));
    QCOMPARE(m_bench.error(fields(Test(10), [](LabFields& f) { f.hub = 1; }).task()),
             Invalid + QStringLiteral("10, hub == 1, !Assistant::validateHub(hub)"));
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
