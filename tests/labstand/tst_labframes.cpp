// Every laboratory test that runs, healthy, frame by frame: the commands with their arguments in their
// order and the pauses between them, against the steps the tests are made of. One row per test; the
// verdicts and faults are the other suites' business.

#include "BusLog.h"
#include "LabBench.h"

#include <QTest>

namespace {

using Test = LabTask::Test;
using BusLog::Step;
using BusLog::Steps;
using BusLog::pulse;
using BusLog::start;
// The transmitter reports no change to its index, so no pause follows it.
using BusLog::voltageIndex;

const QList<int> MainUnit{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const QList<int> Receivers{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const QList<int> InputReceivers{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const QList<int> RowReceivers{5, 7, 9, 11, 13, 15};
const QList<int> OtherReceivers{4, 6, 8, 10, 12, 14};

Step pings(const QList<int>& modules)
{
    return BusLog::each(modules, QStringLiteral("Ping"));
}

Step rxSet(const QList<int>& receivers, bool on, double pause = 0)
{
    return BusLog::receiversSet(receivers, on, pause);
}

// Fifty samples a second, which the receivers already have: no pause.
Step rate(const QList<int>& receivers)
{
    return BusLog::each(receivers, QStringLiteral("RRate 0"));
}

Step swap(const QList<int>& receivers, bool swapped, double pause)
{
    return BusLog::each(receivers, QStringLiteral("RSwap %1").arg(swapped ? 1 : 0), pause);
}

// The hub forms: both switch modules of hub 0.
Step apply(double pause)
{
    return BusLog::switches(QStringLiteral("SApply"), pause);
}

Step reset(double pause)
{
    return BusLog::switches(QStringLiteral("SReset"), pause);
}

Steps probe()
{
    return pulse("TAB", 1);
}

Steps switchedProbe()
{
    return Steps{apply(10)} + probe() + Steps{reset(10)};
}

Steps pulsePair(int samples)
{
    return pulse("TAB", samples) + pulse("TBA", samples);
}

Steps configured(const QList<QPair<int, int>>& rowsRelays)
{
    QStringList lines;
    for (const auto& rowRelay : rowsRelays)
        lines.append(BusLog::configure(rowRelay.first, rowRelay.second));
    return BusLog::inOrder(lines);
}

// Tests 9 and 11 up to the first pair; the quick test waits 10 ms more after the reset.
Steps switchPreparation(double afterReset)
{
    return {pings(MainUnit), rxSet(RowReceivers, true), rxSet(OtherReceivers, false), rate(RowReceivers),
            swap(RowReceivers, false, 10), reset(afterReset), Step{{voltageIndex(102)}}};
}

// The pairs of a range forward, then backward, as (relay on all rows or lower, moving or upper relay).
QList<QPair<int, int>> passes(int first, int last, bool full)
{
    QList<QPair<int, int>> pairs;
    for (int a = first; a < last; ++a)
        pairs.append({a, a + 1});
    for (int a = last; a > first; --a)
        pairs.append(full ? qMakePair(a, a - 1) : qMakePair(a - 1, a));
    return pairs;
}

} // namespace

Q_DECLARE_METATYPE(Steps)

class LabFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void healthy_data();
    void healthy();

private:
    LabBench m_bench;
};

void LabFramesTest::initTestCase()
{
    QVERIFY(m_bench.start());
}

void LabFramesTest::cleanup()
{
    m_bench.stopServer();
}

void LabFramesTest::healthy_data()
{
    QTest::addColumn<LabFields>("task");
    QTest::addColumn<LabSetup>("setup");
    QTest::addColumn<Steps>("steps");
    const LabSetup healthy = [](LabBench&) {};

    {
        // The preliminary frames, a second's wait, then each echo awaited before the next frame.
        Steps steps{Step{{"199 ? 204"}}, Step{{"99 ? 204"}, 1000}};
        for (const int k : {0, 1, 2, 3, 0}) {
            const int v = 204 + k;
            steps.append(Step{{QStringLiteral("%1 ? %2 %2 %2 %2 %2").arg(277 + k).arg(v)}});
        }
        QTest::newRow("1 connection") << fields(Test(1), [](LabFields& f) { f.cycles = 5; f.convert = true; })
                                      << healthy << steps;
    }
    {
        // Receivers 5 to 15 answer besides the tested 4; with ROff in use 10 ms after switching it on.
        const Steps steps{pings(Receivers), Step{{"4 Ping"}}, rxSet(InputReceivers, false), rxSet({4}, true, 10),
                          rate({4}), Step{{start(3)}}};
        QTest::newRow("2 receiver") << fields(Test(2), [](LabFields& f) { f.hardwareIdentifier = 4; f.samples = 3; })
                                    << healthy << steps;
    }
    QTest::newRow("3 switch module")
        << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; f.rowsRelays = {{1, 3}, {2, 3}}; }) << healthy
        << (Steps{Step{{"2 Ping"}}, Step{{"2 SReset"}, 10}} + BusLog::inOrder({"2 SCfg 1 3", "2 SCfg 2 3", "2 SApply"}));
    {
        Steps steps{Step{{"3 Ping"}}, Step{{"3 SReset"}, 10}};
        for (int relay = 25; relay <= 49; ++relay) {
            for (int row = 0; row < 7; ++row)
                steps.append(Step{{QStringLiteral("3 SCfg %1 %2").arg(row).arg(relay)}});
            steps << Step{{"3 SApply"}, 100} << Step{{"3 SReset"}, 100};
        }
        QTest::newRow("4 relay toggle") << fields(Test(4), [](LabFields& f) { f.hardwareIdentifier = 3; }) << healthy
                                        << steps;
    }
    {
        Steps steps{pings(MainUnit), rxSet(InputReceivers, false), rxSet({4}, true), rate({4}), Step{{voltageIndex(2047)}},
                    reset(10 + 10)};
        for (const auto& pair : QList<QPair<int, int>>{{10, 11}, {10, 12}, {11, 12}})
            steps << configured({{0, pair.first}, {0, pair.second}}) << apply(10) << pulsePair(2) << reset(10);
        steps << BusLog::inOrder({"1 TStop", "1 TDischarge"});
        QTest::newRow("5 cable insulation") << fields(Test(5), [](LabFields& f) {
            f.firstRelay = 10;
            f.lastRelay = 12;
            f.samples = 2;
            f.voltageIndex = 2047;
        }) << healthy << steps;
    }
    {
        Steps steps{pings(MainUnit), rxSet(Receivers, false), rxSet({5}, true), rate({5}), swap({5}, false, 10),
                    reset(10), Step{{voltageIndex(102)}}};
        // The lower half's pairs on the current line, the upper half's on row 1.
        for (const int b : {0, 1})
            steps << configured({{0, b}, {0, b + 1}, {1, b + 3}, {1, b + 4}}) << switchedProbe();
        QTest::newRow("6 cable integrity") << fields(Test(6), [](LabFields& f) { f.lastRelay = 5; })
                                           << LabSetup([](LabBench& b) { b.lab().setLoop(0, 0, 5); }) << steps;
    }
    {
        Steps steps{pings(MainUnit), rxSet(InputReceivers, false), rxSet({4}, true), rate({4}), reset(10),
                    Step{{voltageIndex(2047)}}};
        for (int cycle = 0; cycle < 2; ++cycle)
            steps << configured({{0, 7}}) << switchedProbe();
        QTest::newRow("7 contact") << fields(Test(7), [](LabFields& f) {
            f.firstRelay = 7;
            f.voltageIndex = 2047;
            f.cycles = 2;
        }) << healthy << steps;
    }
    QTest::newRow("8 extension") << fields(Test(8)) << healthy << Steps();
    {
        // Forward the lower relay on every row and the upper one moving over the current line and row r;
        // backward the other way round.
        Steps steps = switchPreparation(10);
        for (const auto& fixedMoving : passes(0, 1, true)) {
            for (int row = 0; row < 7; ++row) {
                QList<QPair<int, int>> rowsRelays;
                for (int k = 0; k < 7; ++k)
                    rowsRelays.append({k, fixedMoving.first});
                rowsRelays << qMakePair(0, fixedMoving.second) << qMakePair(row, fixedMoving.second);
                steps << configured(rowsRelays) << switchedProbe();
            }
        }
        QTest::newRow("9 full switch") << fields(Test(9)) << healthy << steps;
    }
    QTest::newRow("10 multi-hub switch") << fields(Test(10)) << healthy << Steps();
    {
        Steps steps = switchPreparation(10 + 10);
        for (const auto& lowerUpper : passes(0, 2, false)) {
            QList<QPair<int, int>> rowsRelays;
            for (int row = 0; row < 7; ++row)
                rowsRelays << qMakePair(row, lowerUpper.first) << qMakePair(row, lowerUpper.second);
            steps << configured(rowsRelays) << switchedProbe();
        }
        QTest::newRow("11 quick switch") << fields(Test(11), [](LabFields& f) { f.lastRelay = 2; }) << healthy << steps;
    }
    {
        // Relays 0 and 49 of the main unit on rows 1 to 6.
        Steps steps{pings(MainUnit), rxSet(Receivers, true), rate(Receivers), swap(Receivers, false, 10), reset(10)};
        for (int row = 1; row < 7; ++row)
            steps << configured({{row, 0}, {row, 49}});
        steps << apply(10) << Step{{voltageIndex(2047)}} << pulsePair(2) << reset(10);
        QTest::newRow("12 receiver calibration") << fields(Test(12), [](LabFields& f) {
            f.samples = 2;
            f.voltageIndex = 2047;
        }) << healthy << steps;
    }
    {
        // Swapped, then the same probe again normal.
        Steps steps{pings(MainUnit), rxSet(OtherReceivers, false), rxSet(RowReceivers, true), rate(RowReceivers),
                    swap(RowReceivers, true, 10), reset(10)};
        for (int row = 0; row < 7; ++row)
            steps << configured({{row, 0}, {row, 49}});
        steps << apply(10) << Step{{voltageIndex(102)}} << probe() << swap(RowReceivers, false, 10) << probe() << reset(10);
        QTest::newRow("13 receiver polarity") << fields(Test(13)) << healthy << steps;
    }
    {
        // Fifty relays on one row at a time, held for 2 s.
        Steps steps{pings({2, 3}), reset(10)};
        for (int row = 0; row < 7; ++row) {
            for (int relay = 0; relay < 50; ++relay)
                steps << configured({{row, relay}});
            steps << apply(2000) << reset(10);
        }
        QTest::newRow("14 switch recovery") << fields(Test(14)) << healthy << steps;
    }
    {
        // Pulses of 40 ms: the receiver starts after 40 - 20 ms; a pause of 30 ms after each pulse.
        Steps steps{Step{{"1 Ping"}}, Step{{"4 Ping"}}, pings(InputReceivers), rxSet(InputReceivers, false),
                    rxSet({4}, true), rate({4}), Step{{voltageIndex(2047)}}};
        for (int cycle = 0; cycle < 2; ++cycle)
            steps << pulse("TAB", 1, 20, 30) << pulse("TBA", 1, 20, 30);
        QTest::newRow("16 transmitter") << fields(Test(16), [](LabFields& f) {
            f.pause = 30;
            f.voltageIndex = 2047;
            f.cycles = 2;
        }) << healthy << steps;
    }
}

void LabFramesTest::healthy()
{
    QFETCH(LabFields, task);
    QFETCH(LabSetup, setup);
    QFETCH(Steps, steps);
    QVERIFY(m_bench.prepare());
    setup(m_bench);

    QString error;
    const std::unique_ptr<Report> report = m_bench.run(task.task(), &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    QVERIFY(BusLog::followsSteps(m_bench.workerFrames(), steps));
}

QTEST_GUILESS_MAIN(LabFramesTest)
#include "tst_labframes.moc"
