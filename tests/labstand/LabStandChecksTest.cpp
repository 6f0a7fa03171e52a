// The checks that the laboratory and stand workers make of their task before the first frame, run on the
// workers themselves in this process without a bus: every refusal with its exact text and the order of the
// rules. The system tests keep one refusal of each worker end to end.

#include "LabBench.h"
#include "StandBench.h"
#include "WorkerRun.h"

#include "labstand/LabThread.h"
#include "labstand/StandThread.h"

#include <QMap>
#include <QTest>

#include <functional>

namespace {

using Test = LabTask::Test;

} // namespace

// QtTest pairs each slot with the one named after it plus "_data", and runs the slot once for
// every row the data slot added. The laboratory rows hold only what follows "test == " in the
// refusal, and the slots add the beginning; the stand rows hold the whole text already.
class LabStandChecksTest : public QObject
{
    Q_OBJECT

private slots:
    void labRules_data();
    void labRules();
    void labRuleOrder_data();
    void labRuleOrder();
    void standRules_data();
    void standRules();
};

void LabStandChecksTest::labRules_data()
{
    // QFETCH finds these columns by name and checks their type, so a change here needs the same
    // change in labRules(). The task travels as LabFields and becomes a LabTask only in the slot.
    QTest::addColumn<LabFields>("task");
    QTest::addColumn<QString>("diagnostic");

    // For a number that is no known test, the diagnostic is the number alone, with no rule after
    // it.
    QTest::newRow("test 0") << fields(Test(0)) << QStringLiteral("0");
    QTest::newRow("test 17") << fields(Test(17)) << QStringLiteral("17");
    QTest::newRow("test -3") << fields(Test(-3)) << QStringLiteral("-3");
    QTest::newRow("1 cycles") << fields(Test(1), [](LabFields& f) { f.cycles = 0; }) << QStringLiteral("1, 0 == cycles");
    // The receiver rule comes first and ends in two closing parentheses.
    QTest::newRow("2 receiver before samples")
        << fields(Test(2), [](LabFields& f) { f.hardwareIdentifier = 3; f.samples = 0; })
        << QStringLiteral("2, hardwareIdentifier == 0x03, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier))");
    // Receivers 4 and 15 pass the receiver rule, which is checked first, so in these two rows the
    // sample count is what gets refused: 0 below the range and 501 above it.
    QTest::newRow("2 samples 0") << fields(Test(2), [](LabFields& f) { f.hardwareIdentifier = 4; f.samples = 0; })
                                 << QStringLiteral("2, samples == 0, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("2 samples 501") << fields(Test(2), [](LabFields& f) { f.hardwareIdentifier = 15; f.samples = 501; })
                                   << QStringLiteral("2, samples == 501, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("3 hub") << fields(Test(3), [](LabFields& f) { f.hub = 1; f.hardwareIdentifier = 1; })
                           << QStringLiteral("3, hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("3 switch") << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 239; })
                              << QStringLiteral("3, hardwareIdentifier == 0xef, !Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier))");
    // Module 2 passes the switch rule, and both lists are still empty from the defaults. One of
    // them must hold something.
    QTest::newRow("3 pairs") << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; })
                             << QStringLiteral("3, rowsRelays.isEmpty() && rows.isEmpty()");
    // The pair {1, 3} passes and {7, 10} fails, as the seven rows are counted 0 to 6. The list of
    // rows is broken as well, since module 2 refuses it in the row "3 offs block 0", so this also
    // shows that the pairs are checked before it.
    QTest::newRow("3 row of a pair before offs")
        << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; f.rowsRelays = {{1, 3}, {7, 10}}; f.rows = {1}; })
        << QStringLiteral("3, row == 7, row >= Hardware::Switch::Property::Rows");
    // The relay limit depends on the module: module 2 refuses relay 30, while module 3 lets relay
    // 49 pass in the row "3 offs block 1 before the rows".
    QTest::newRow("3 relay of a pair")
        << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; f.rowsRelays = {{0, 30}}; })
        << QStringLiteral("3, hardwareIdentifier == 0x02, relay == 30, !Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    QTest::newRow("3 offs block 0") << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 2; f.rows = {1}; })
                                    << QStringLiteral("3, block == 0x0, !rows.isEmpty() && !Hardware::Switch::Property::Offs[block]");
    // The block follows from the module: 0 for identifier 2 and 1 for identifier 3. Row 9 does not
    // exist either, but the block is refused before the listed rows are looked at.
    QTest::newRow("3 offs block 1 before the rows")
        << fields(Test(3), [](LabFields& f) { f.hardwareIdentifier = 3; f.rowsRelays = {{6, 49}}; f.rows = {9}; })
        << QStringLiteral("3, block == 0x1, !rows.isEmpty() && !Hardware::Switch::Property::Offs[block]");
    QTest::newRow("4 hub before cycles") << fields(Test(4), [](LabFields& f) { f.hub = 1; f.cycles = 0; })
                                         << QStringLiteral("4, hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("4 cycles") << fields(Test(4), [](LabFields& f) { f.hardwareIdentifier = 2; f.cycles = 0; })
                              << QStringLiteral("4, 0 == cycles");
    // The plus flag lets hub 1 through the hub rule, which would otherwise answer first. Only then
    // does the module's own rule get its turn: receivers and transmitters are accepted on hub 0
    // alone.
    QTest::newRow("4 receiver off the main unit")
        << fields(Test(4), [](LabFields& f) { f.hub = 1; f.hardwareIdentifier = 5; f.plus = true; })
        << QStringLiteral("4, hardwareIdentifier == 0x05, hub == 1, hub != 0");
    QTest::newRow("4 transmitter off the main unit")
        << fields(Test(4), [](LabFields& f) { f.hub = 1; f.hardwareIdentifier = 1; f.plus = true; })
        << QStringLiteral("4, hardwareIdentifier == 0x01, hub == 1, hub != 0");
    // This row and "15 available" hold only while
    // Hardware::TransmitterController::Property::Available is false. Should it become true, both
    // tasks get past this rule and the rows have to change with it.
    QTest::newRow("4 controller") << fields(Test(4), [](LabFields& f) { f.hardwareIdentifier = 239; })
                                  << QStringLiteral("4, hardwareIdentifier == 0xef, !Hardware::TransmitterController::Property::Available");
    // The diagnostic ends in a comma with nothing behind it. The comma belongs to the expected
    // text here and in the next row.
    QTest::newRow("4 other module") << fields(Test(4), [](LabFields& f) { f.hardwareIdentifier = 0; })
                                    << QStringLiteral("4, hardwareIdentifier == 0x00,");
    QTest::newRow("4 module 16") << fields(Test(4), [](LabFields& f) { f.hardwareIdentifier = 16; })
                                 << QStringLiteral("4, hardwareIdentifier == 0x10,");
    // From here the rows follow the rules of test 5 in the order they are checked: hub, first
    // relay, samples, index, last relay, order. All but the last two also break a later rule, so a
    // changed order shows up as a different text.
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
    // Equal relays are refused too: 7 >= 7 holds. The last relay must be greater than the first.
    QTest::newRow("5 order") << fields(Test(5), [](LabFields& f) { f.firstRelay = 7; f.lastRelay = 7; })
                             << QStringLiteral("5, firstRelay == 7, lastRelay == 7, firstRelay >= lastRelay");
    // Both rules are broken here, as 3 - 9 is -6, an even number. The order is reported because it
    // is checked first.
    QTest::newRow("6 order before parity") << fields(Test(6), [](LabFields& f) { f.firstRelay = 9; f.lastRelay = 3; })
                                           << QStringLiteral("6, firstRelay == 9, lastRelay == 3, firstRelay >= lastRelay");
    // The distance between the relays must be odd. 48 - 0 is 48 and refused, while the default
    // pair 0 and 1 gives 1 and passes.
    QTest::newRow("6 parity") << fields(Test(6), [](LabFields& f) { f.firstRelay = 0; f.lastRelay = 48; })
                              << QStringLiteral("6, firstRelay == 0, lastRelay == 48, (lastRelay - firstRelay) % 2 != 0");
    QTest::newRow("7 cycles before first") << fields(Test(7), [](LabFields& f) { f.cycles = 0; f.firstRelay = 60; })
                                           << QStringLiteral("7, 0 == cycles");
    QTest::newRow("7 index") << fields(Test(7), [](LabFields& f) { f.voltageIndex = 65535; })
                             << QStringLiteral("7, voltageIndex == 65535, !Assistant::validateVoltageIndex(voltageIndex)");
    QTest::newRow("9 cycles last") << fields(Test(9), [](LabFields& f) { f.cycles = 0; })
                                   << QStringLiteral("9, 0 == cycles");
    // The plus flag admits hub 1 but not hub 2.
    QTest::newRow("10 hub") << fields(Test(10), [](LabFields& f) { f.hub = 2; f.plus = true; })
                            << QStringLiteral("10, hub == 2, !Assistant::validateHub(hub)");
    QTest::newRow("11 last") << fields(Test(11), [](LabFields& f) { f.lastRelay = 255; })
                             << QStringLiteral("11, lastRelay == 255, !Assistant::validateSwitchRelay(lastRelay)");
    QTest::newRow("12 samples before index") << fields(Test(12), [](LabFields& f) { f.samples = 501; f.voltageIndex = 3000; })
                                             << QStringLiteral("12, samples == 501, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("14 hub 1 without plus") << fields(Test(14), [](LabFields& f) { f.hub = 1; })
                                           << QStringLiteral("14, hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("15 available") << fields(Test(15)) << QStringLiteral("15, !Hardware::TransmitterController::Property::Available");
    // The defaults of 40 and 20 are the smallest pulse and pause accepted, so 39 and 19 are each
    // one too low. The pause of 0 is broken as well and must not be the one reported.
    QTest::newRow("16 pulse 39") << fields(Test(16), [](LabFields& f) { f.pulse = 39; f.pause = 0; })
                                 << QStringLiteral("16, pulse == 39, pulse < Hardware::Transmitter::Property::StartTime");
    QTest::newRow("16 pause 19") << fields(Test(16), [](LabFields& f) { f.pause = 19; f.voltageIndex = 2048; })
                                 << QStringLiteral("16, pause == 19, pause < Hardware::Transmitter::Property::MinPause");
    QTest::newRow("16 index before cycles") << fields(Test(16), [](LabFields& f) { f.voltageIndex = 2048; f.cycles = 0; })
                                            << QStringLiteral("16, voltageIndex == 2048, !Assistant::validateVoltageIndex(voltageIndex)");
    QTest::newRow("16 cycles") << fields(Test(16), [](LabFields& f) { f.cycles = 0; })
                               << QStringLiteral("16, 0 == cycles");
}

void LabStandChecksTest::labRuleOrder_data()
{
    QTest::addColumn<LabFields>("task");
    QTest::addColumn<QString>("diagnostic");

    // Each rule broken alone, with the end of its diagnostic; firstRelay 50 breaks the order as well,
    // which comes after it in every list.
    struct Rule
    {
        std::function<void(LabFields&)> breaks;
        const char* diagnostic;
    };
    // The names in the lists below must be keys of this map. For an unknown name value() returns
    // an empty Rule: as the first of a pair its breaks throws when called, but as the second
    // fields() skips it, and the row would pass without testing any order.
    const QMap<QString, Rule> rules{
        {"hub", {[](LabFields& f) { f.hub = 1; }, "hub == 1, !Assistant::validateHub(hub)"}},
        {"cycles", {[](LabFields& f) { f.cycles = 0; }, "0 == cycles"}},
        {"samples", {[](LabFields& f) { f.samples = 0; }, "samples == 0, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples"}},
        {"index", {[](LabFields& f) { f.voltageIndex = 2048; }, "voltageIndex == 2048, !Assistant::validateVoltageIndex(voltageIndex)"}},
        {"first", {[](LabFields& f) { f.firstRelay = 50; }, "firstRelay == 50, !Assistant::validateSwitchRelay(firstRelay)"}},
        {"last", {[](LabFields& f) { f.lastRelay = 50; }, "lastRelay == 50, !Assistant::validateSwitchRelay(lastRelay)"}},
        {"order", {[](LabFields& f) { f.firstRelay = 7; f.lastRelay = 7; }, "firstRelay == 7, lastRelay == 7, firstRelay >= lastRelay"}},
        {"parity", {[](LabFields& f) { f.firstRelay = 0; f.lastRelay = 48; }, "firstRelay == 0, lastRelay == 48, (lastRelay - firstRelay) % 2 != 0"}},
        {"pulse", {[](LabFields& f) { f.pulse = 39; }, "pulse == 39, pulse < Hardware::Transmitter::Property::StartTime"}},
        {"pause", {[](LabFields& f) { f.pause = 19; }, "pause == 19, pause < Hardware::Transmitter::Property::MinPause"}},
        {"receiver", {[](LabFields& f) { f.hardwareIdentifier = 3; }, "hardwareIdentifier == 0x03, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier))"}},
    };
    // The rules of each test in their order, after the marker; each two neighbours broken at once, the
    // first must win. A last relay beyond the range cannot break the order without the first relay.
    const QList<QPair<int, QStringList>> tests{
        {2, {"receiver", "samples"}},
        {4, {"hub", "cycles"}},
        {5, {"hub", "first", "samples", "index", "last"}},
        {6, {"hub", "first", "last"}},
        {6, {"order", "parity"}},
        {7, {"hub", "cycles", "first", "index"}},
        {9, {"hub", "first", "last"}},
        {9, {"order", "cycles"}},
        {10, {"hub", "cycles"}},
        {11, {"hub", "first", "last"}},
        {11, {"order", "cycles"}},
        {12, {"samples", "index"}},
        {14, {"hub", "cycles"}},
        {16, {"pulse", "pause", "index", "cycles"}},
    };
    // Some tests have two lists because "last" and "order" cannot be neighbours: "order" sets both
    // relays to 7, then "last" raises the last one to 50, and 7 before 50 is in order again.
    for (const auto& test : tests) {
        // A list of n names gives n - 1 rows. The five names of test 5 give four: hub before
        // first, first before samples, samples before index, index before last.
        for (int i = 0; i + 1 < test.second.size(); ++i) {
            const Rule first = rules.value(test.second[i]);
            const Rule second = rules.value(test.second[i + 1]);
            // The rule that must win is applied last, so its values stay where both edits set the
            // same field. For "order" before "parity" the relays 0 and 48 are overwritten with 7
            // and 7, which still breaks both rules: 7 >= 7, and the distance 0 is even.
            LabFields f = fields(Test(test.first), second.breaks);
            // Test 4 also checks the module, and the default identifier 0 is refused there. Module
            // 2 passes, which leaves only the two rules of the pair broken.
            if (test.first == 4)
                f.hardwareIdentifier = 2;
            first.breaks(f);
            // The row name is built in printf style, such as "16: pulse before pause". The
            // diagnostic is filled in by the last arg(), so a percent sign inside it is not taken
            // for a placeholder.
            QTest::addRow("%d: %s before %s", test.first, qPrintable(test.second[i]), qPrintable(test.second[i + 1]))
                << f << QStringLiteral("%1, %2").arg(test.first).arg(QLatin1String(first.diagnostic));
        }
    }
}

void LabStandChecksTest::labRuleOrder()
{
    QFETCH(LabFields, task);
    QFETCH(QString, diagnostic);
    // refusal() is static, so no bench is made and neither simulator nor server is started for
    // this check.
    WorkerRun::checkRefused(LabThread(task.task(), nullptr), LabBench::refusal(diagnostic));
}

void LabStandChecksTest::labRules()
{
    QFETCH(LabFields, task);
    QFETCH(QString, diagnostic);
    WorkerRun::checkRefused(LabThread(task.task(), nullptr), LabBench::refusal(diagnostic));
}

void LabStandChecksTest::standRules_data()
{
    QTest::addColumn<StandTask>("task");
    QTest::addColumn<QString>("text");

    using Stand = StandTask::Test;
    // The default of one cycle passes the cycle rule, so only the rows about cycles need to name
    // it.
    const auto task = [](Stand test, quint8 firstRelay, quint8 lastRelay, quint8 rows, quint16 time, quint16 cycles = 1) {
        return StandBench::task(test, firstRelay, lastRelay, rows, time, cycles);
    };
    const auto text = &StandBench::refusal;

    // None and 6 are refused for their number further down, yet with a time of 0 they get the
    // time's text: the time is checked before the test itself.
    for (const Stand test : {Stand::None, Stand::QuickTest, Stand::FullTest, Stand::MultiTest, Stand::InsulationTest,
                            Stand::ContactsTest, Stand(6)}) {
        QTest::addRow("time 0, test %d", int(test)) << task(test, 0, 1, 2, 0) << text("time == 0");
    }
    // Relays 3 and 3 cover the equal case and 9 and 2 the reversed one. The latter uses seven
    // rows, the most a module has, so it also shows that 7 passes the row rule and 8 is the first
    // count refused.
    for (const Stand test : {Stand::QuickTest, Stand::FullTest, Stand::MultiTest, Stand::InsulationTest}) {
        QTest::addRow("rows 1, test %d", int(test)) << task(test, 0, 1, 1, 10) << text("rows == 1, rows < 2");
        QTest::addRow("relays 3 and 3, test %d", int(test))
            << task(test, 3, 3, 2, 10) << text("firstRelay == 3, lastRelay == 3, firstRelay >= lastRelay");
        QTest::addRow("relays 9 and 2, test %d", int(test))
            << task(test, 9, 2, 7, 10) << text("firstRelay == 9, lastRelay == 2, firstRelay >= lastRelay");
    }
    // Beyond the module's seven rows the receiver table has no entry to expect.
    for (const Stand test : {Stand::QuickTest, Stand::FullTest, Stand::MultiTest}) {
        QTest::addRow("rows 8, test %d", int(test))
            << task(test, 0, 1, 8, 10) << text("rows == 8, rows > Hardware::Switch::Property::Rows");
    }
    QTest::newRow("rows 255") << task(Stand::FullTest, 0, 1, 255, 10)
                              << text("rows == 255, rows > Hardware::Switch::Property::Rows");
    QTest::newRow("rows 0") << task(Stand::MultiTest, 0, 1, 0, 10) << text("rows == 0, rows < 2");
    QTest::newRow("no cycles") << task(Stand::ContactsTest, 0, 1, 2, 10, 0) << text("cycles == 0");
    // The time of 10 passes the first rule, so the number is what gets refused. The rows with -1
    // and 2147483647, the largest 32-bit int, require it to be printed signed and in full.
    QTest::newRow("test 0") << task(Stand::None, 0, 1, 2, 10) << text("test == 0");
    QTest::newRow("test 6") << task(Stand(6), 0, 1, 2, 10) << text("test == 6");
    QTest::newRow("test -1") << task(Stand(-1), 0, 1, 2, 10) << text("test == -1");
    QTest::newRow("test 2147483647") << task(Stand(2147483647), 0, 1, 2, 10) << text("test == 2147483647");

    // Order: the time first, then the rows, then the relays.
    QTest::newRow("time before rows") << task(Stand::QuickTest, 5, 2, 1, 0) << text("time == 0");
    QTest::newRow("rows before relays") << task(Stand::FullTest, 5, 2, 1, 10) << text("rows == 1, rows < 2");
    QTest::newRow("many rows before relays") << task(Stand::MultiTest, 5, 2, 9, 10)
                                             << text("rows == 9, rows > Hardware::Switch::Property::Rows");
    // The last two arguments are the time and the cycles, both 0; only the time may be reported.
    QTest::newRow("time before cycles") << task(Stand::ContactsTest, 0, 1, 2, 0, 0) << text("time == 0");
}

void LabStandChecksTest::standRules()
{
    QFETCH(StandTask, task);
    QFETCH(QString, text);
    WorkerRun::checkRefused(StandThread(task, nullptr), text);
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included below because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(LabStandChecksTest)
#include "LabStandChecksTest.moc"
