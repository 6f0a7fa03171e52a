/*
 * Runs five tests of a switch module through the main unit: three send a pulse over relay pairs
 * and look at which row receivers see it, one measures the insulation between neighbouring relays
 * and one the resistance of a contact. validateTask checks the task against Rules, then procedure
 * passes its values to one test method. The switch tests share a path: prepareSwitchTest sets up
 * receivers and transmitter once, the relays are then configured for each step, and check applies
 * them, pulses and judges. Verdicts go into m_report, while a step that returns false ends the
 * test at once.
 */
#include "labstand/StandThread.h"

#include "hardware/TaskRules.h"

#include "hardware/Assistant.h"
#include "hardware/Functions.h"
#include "hardware/Hardware.h"
#include "hardware/ReceiversData.h"
#include "steps/LabStand.h"
#include "steps/Pauses.h"

#include <QVector>

#include <limits>

namespace {

using Test = StandTask::Test;
using Rule = TaskRules::Rule<StandTask>;
using TaskRules::arguments;

namespace InputVoltage = Hardware::Receiver::InputVoltage::Property;

using Hardware::Hubs::MainUnit;
// Row 0 of the module. It counts towards the task's rows but has no row receiver of its own, so
// rows == 4 means this line and three rows with receivers.
constexpr quint8 CurrentLine = 0;
constexpr quint8 OutputCurrentReceiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;
constexpr quint8 TransmitterIdentifier = Hardware::Transmitter::Property::HardwareIdentifier;

// The insulation probe: the transmitter's lowest index.
constexpr quint16 ProbeVoltageIndex = Hardware::Transmitter::Property::MinVoltageIndex;
// Scales the reference resistance into the limit below which a pair counts as conducting: 9500 *
// 1.1 gives 10450 ohms.
constexpr float ShortCircuitFactor = 1.1f;
// Affects only the printed number: readings above this many ohms are shown as OffScaleMegaohms,
// while the verdict uses the reading itself.
constexpr float OffScale = 1.0e10f;
constexpr float OffScaleMegaohms = 9999.999f;
constexpr float Megaohm = 1000000.0f;

// These three tests pulse the row receivers, so they alone carry the upper limit on rows as well
// as the lower one.
bool switchTest(const StandTask& task)
{
    return task.test() == Test::QuickTest || task.test() == Test::FullTest || task.test() == Test::MultiTest;
}

// The insulation test ignores rows, yet they are checked for it as for the switch tests.
bool rowsChecked(const StandTask& task)
{
    return switchTest(task) || task.test() == Test::InsulationTest;
}

// Each row holds what a valid task satisfies, so a NaN breaks it. The groups of tests are disjoint, so one ordered list gives the order of every test's own rules.
const Rule Rules[] = {
    {[](const StandTask& t) { return t.time() != 0; }, "StandThread::validateTask, time == %1",
     [](const StandTask& t) { return arguments(int(t.time())); }},
    {[](const StandTask& t) { return !rowsChecked(t) || t.rows() >= 2; }, "StandThread::validateTask, rows == %1, rows < 2",
     [](const StandTask& t) { return arguments(int(t.rows())); }},
    // The row receivers and the expected receiver of each row come from the receiver table, which ends
    // with the module's seventh row.
    {[](const StandTask& t) { return !switchTest(t) || t.rows() <= Hardware::Switch::Property::Rows; },
     "StandThread::validateTask, rows == %1, rows > Hardware::Switch::Property::Rows",
     [](const StandTask& t) { return arguments(int(t.rows())); }},
    {[](const StandTask& t) { return !rowsChecked(t) || t.firstRelay() < t.lastRelay(); },
     "StandThread::validateTask, firstRelay == %1, lastRelay == %2, firstRelay >= lastRelay",
     [](const StandTask& t) { return arguments(int(t.firstRelay()), int(t.lastRelay())); }},
    {[](const StandTask& t) { return t.test() != Test::ContactsTest || t.cycles() != 0; },
     "StandThread::validateTask, cycles == 0"},
    {[](const StandTask& t) { return rowsChecked(t) || t.test() == Test::ContactsTest; },
     "StandThread::validateTask, test == %1", [](const StandTask& t) { return arguments(int(t.test())); }},
};

} // namespace

// The electrical settings of the insulation and contact tests are fixed here and do not come from
// the task. The insulation limit of 1.0e9 ohms is printed as 1000 MOhm.
StandThread::StandThread(const StandTask& task, QObject* parent)
    : Worker(task, parent)
    , m_ok(QStringLiteral("OK"))
    , m_fail(tr("FAIL"))
    , m_contactVoltageIndex(42)
    , m_insulationVoltageIndex(1637)
    , m_insulationSamples(10)
    , m_referenceResistance(9500.0f)
    , m_insulationResistance(1.0e9f)
    , m_insulationTime(1000)
{
}

bool StandThread::validateTask()
{
    return acceptTask(TaskRules::violation(Rules, m_task));
}

// The test methods return nothing, so the result rests on m_error alone. A wrong contact found by
// check is written to m_report and not to m_error: the procedure then still counts as carried out,
// with a negative verdict.
bool StandThread::procedure()
{
    const StandTask& t = m_task;
    switch (t.test()) {
    case Test::QuickTest:
        quickTest(t.hardwareIdentifier(), t.firstRelay(), t.lastRelay(), t.rows(), t.time());
        break;
    case Test::FullTest:
        fullTest(t.hardwareIdentifier(), t.firstRelay(), t.lastRelay(), t.rows(), t.time());
        break;
    case Test::MultiTest:
        multiTest(t.hardwareIdentifier(), t.firstRelay(), t.lastRelay(), t.rows(), t.time(), t.am());
        break;
    case Test::InsulationTest:
        insulationTest(t.hardwareIdentifier(), t.firstRelay(), t.lastRelay(), t.time());
        break;
    case Test::ContactsTest:
        contactsTest(t.hardwareIdentifier(), t.firstRelay(), t.time(), t.cycles());
        break;
    // The last of the Rules lets through only the five tests above. A new test needs a case here
    // as well as a place in that rule, or the run would do nothing and still return true with
    // m_error empty.
    default:
        break;
    }
    return m_error.isEmpty();
}

// The set is built on the first call and reused. It holds the transmitter and the receivers but
// not the switch module under test, which prepareSwitchTest asks for separately when ping is set.
bool StandThread::response()
{
    static const QSet<quint8> modules = QSet<quint8>{TransmitterIdentifier}
                                            .unite(Assistant::outputCurrentVoltageReceiversHardwareIdentifiers())
                                            .unite(Assistant::inputVoltageReceiversHardwareIdentifiers());
    return hardResponse(MainUnit, modules);
}

// The reading comes back through resistance, so a second call with the same variable replaces the
// first result. insulationTest relies on this.
bool StandThread::insCycle(quint16 voltageIndex, quint16 samples, float referenceResistance, float targetResistance,
                           quint16 duration, float& resistance)
{
    return repeatedReading(voltageIndex, samples, referenceResistance, targetResistance, duration, resistance);
}

// Receivers and readings.

StandThread::Receivers StandThread::receivers(quint8 rows)
{
    // Splits the receivers into those that watch a row and those to be switched off. The output
    // current receiver belongs to the second group, as the switch tests judge by input voltage
    // alone.
    Receivers receivers;
    receivers.others.insert(OutputCurrentReceiver);
    for (int position = 0; position < InputVoltage::Channels; ++position) {
        const quint8 receiver = InputVoltage::HardwareIdentifiers[position];
        // Row receivers sit at even positions, one fewer than the rows because the current line
        // has none. With rows == 4 the positions 0, 2 and 4 are taken, and the rest go to others.
        if (position % 2 == 0 && receivers.rows.size() < rows - 1)
            receivers.rows.insert(receiver);
        else
            receivers.others.insert(receiver);
    }
    return receivers;
}

// The inverse of the choice made in receivers: row 1 gives position 0, row 3 gives position 4. A
// result of 0 means that no receiver belongs to the row, and the test for the current line comes
// first because its position would be -2.
quint8 StandThread::expectedReceiver(quint8 row)
{
    const int position = 2 * row - 2;
    if (row == CurrentLine || position >= InputVoltage::Channels)
        return 0;
    return InputVoltage::HardwareIdentifiers[position];
}

// The chain stops at the first step that fails, so the transmitter is set last, after the
// receivers are configured and the module is reset. ping adds a request to the switch module
// itself, and settle adds the task's time after the reset.
bool StandThread::prepareSwitchTest(const Receivers& receivers, quint8 hardwareIdentifier, quint16 time, bool ping,
                                    bool settle)
{
    return response() && (!ping || hardResponse(MainUnit, hardwareIdentifier)) && rxSet(receivers.rows, true)
           && rxSet(receivers.others, false) && setRate(receivers.rows) && rxSwap(receivers.rows, false) && delay(Pauses::Switch)
           && swReset(MainUnit, hardwareIdentifier) && (!settle || delay(time)) && tctx(LabStand::TestPulseIndex);
}

// Relays configured beforehand take effect with swApply, and time passes before the pulse. The
// closing reset means that the caller has to configure the relays again before the next pulse.
bool StandThread::switchedPulse(quint8 hardwareIdentifier, ReceiversData& data, quint16 time, quint16 pause)
{
    return swApply(MainUnit, hardwareIdentifier) && delay(time) && pulse(true, 1, data)
           && swReset(MainUnit, hardwareIdentifier) && delay(pause);
}

// The return value and wrong tell different things: false means that a step failed and nothing was
// judged, while true with wrong set means that the pulse was read and at least one receiver
// disagreed with lit. Callers have to test both. The report is touched only in the second case, so
// a passing check leaves the verdict to pass() at the end of the test.
bool StandThread::check(quint8 hardwareIdentifier, quint16 time, const QSet<quint8>& rowReceivers,
                        const QSet<quint8>& lit, const QString& header, bool& wrong)
{
    ReceiversData data(rowReceivers, 1);
    if (!switchedPulse(hardwareIdentifier, data, time, time))
        return false;
    Readings readings;
    // Cleared on each call, since callers use one variable for a whole run of checks.
    wrong = false;
    for (const quint8 receiver : rowReceivers) {
        const float voltage = Functions::average(data.receiverData(receiver));
        // As what a sound receiver reads, so that a reading that is not a number is wrong either way.
        const bool bad = lit.contains(receiver) ? !(voltage >= LabStand::SeenVoltage)
                                                : !(voltage < LabStand::SeenVoltage);
        // Keyed by channel so that the map puts the readings in ascending order; the set being
        // walked has no fixed order.
        readings.insert(Assistant::inputVoltageReceiverHardwareIdentifierToChannel(receiver), {voltage, bad});
        wrong = wrong || bad;
    }
    if (!wrong)
        return true;
    QString text = header;
    // Once one receiver is wrong, the sound ones are listed too, each with its own mark, so the
    // report shows the whole pattern. Channel 4 is printed as row 4 / 2 + 1 = 3, in agreement with
    // expectedReceiver.
    for (auto reading = readings.cbegin(); reading != readings.cend(); ++reading) {
        text += QStringLiteral("\n%1: %2, %3: %4 %5 [%6]")
                    .arg(tr("Row"), QString::number(reading.key() / 2 + 1), tr("Input voltage"),
                         QString::number(double(reading.value().first), 'f', 3), tr("mV"),
                         reading.value().second ? m_fail : m_ok);
    }
    m_report.setOk(false);
    m_report.setText(text);
    return true;
}

// Puts the same two relays on each row, the current line included. The row equal to offRow is
// configured like the others and then switched off, which is how multiTest isolates one row.
bool StandThread::configureRows(quint8 hardwareIdentifier, quint8 rows, quint8 first, quint8 second, int offRow)
{
    for (quint8 row = 0; row < rows; ++row) {
        if (!(swConfigure(MainUnit, hardwareIdentifier, row, first)
              && swConfigure(MainUnit, hardwareIdentifier, row, second)
              && (row != offRow || swOff(MainUnit, hardwareIdentifier, row))))
            return false;
    }
    return true;
}

// Called before the relays of a pair are configured, so the note names the pair being worked on.
void StandThread::note(quint8 a, quint8 b)
{
    notePair(MainUnit, a, b, false);
}

void StandThread::pass()
{
    m_report.setOk(true);
    m_report.setText(m_ok);
}

// The values are passed as strings in a single arg call, which replaces the markers in one pass; a
// percent sign in a translated word cannot be taken for another marker.
QString StandThread::failHeader(const QString& direction, int first, int second) const
{
    return QStringLiteral("%1\n%2: %3\n%4: %5 - %6")
        .arg(m_fail, tr("Direction"), direction, tr("Relays"), QString::number(first), QString::number(second));
}

// The switch tests.

void StandThread::quickTest(quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay, quint8 rows,
                            quint16 time)
{
    // Both relays of a pair are closed on each row, so every row receiver has to see the pulse:
    // set.rows is passed both as the receivers to read and as lit.
    const Receivers set = receivers(rows);
    if (!prepareSwitchTest(set, hardwareIdentifier, time, true, true))
        return;
    bool wrong = false;
    // For relays 3 to 5 the forward pass takes the pairs 3 - 4 and 4 - 5, and the backward pass
    // takes 4 - 5 and then 3 - 4. The last relay is never the start of a forward pair, so i + 1
    // stays within the range.
    for (int i = firstRelay; i < lastRelay; ++i) {
        note(quint8(i), quint8(i + 1));
        if (!(configureRows(hardwareIdentifier, rows, quint8(i), quint8(i + 1))
              && check(hardwareIdentifier, time, set.rows, set.rows, failHeader(tr("forward"), i, i + 1), wrong))
            || wrong)
            return;
    }
    for (int i = lastRelay; i > firstRelay; --i) {
        note(quint8(i - 1), quint8(i));
        if (!(configureRows(hardwareIdentifier, rows, quint8(i - 1), quint8(i))
              && check(hardwareIdentifier, time, set.rows, set.rows, failHeader(tr("backward"), i - 1, i), wrong))
            || wrong)
            return;
    }
    pass();
}

// The strictest of the switch tests in what it tells apart: it pulses once per row for each pair
// and direction, so a contact that reaches a neighbouring row shows up as a receiver lit out of
// turn.
void StandThread::fullTest(quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay, quint8 rows, quint16 time)
{
    const Receivers set = receivers(rows);
    if (!prepareSwitchTest(set, hardwareIdentifier, time, false, false))
        return;
    // Relay fixed on every row, relay moved onto the current line and onto row r: only row r's receiver
    // may see the pulse.
    const auto step = [&](const QString& direction, int fixed, int moved, int first, int second) {
        // The check of the previous row ended with a reset, so the fixed relay is written to all
        // rows again. On row 0 the moved relay goes to the current line twice and lit stays empty:
        // no receiver may see that pulse.
        for (quint8 row = 0; row < rows; ++row) {
            for (quint8 k = 0; k < rows; ++k) {
                if (!swConfigure(MainUnit, hardwareIdentifier, k, quint8(fixed)))
                    return false;
            }
            bool wrong = false;
            const quint8 expected = expectedReceiver(row);
            const QSet<quint8> lit = expected != 0 ? QSet<quint8>{expected} : QSet<quint8>{};
            const QString header = failHeader(direction, first, second)
                                   + QStringLiteral("\n%1: %2").arg(tr("Row"), QString::number(row));
            // A failed step and a wrong reading both end the test here. In the second case check
            // has already written the report, so the callers of step just return.
            if (!(swConfigure(MainUnit, hardwareIdentifier, CurrentLine, quint8(moved))
                  && swConfigure(MainUnit, hardwareIdentifier, row, quint8(moved))
                  && check(hardwareIdentifier, time, set.rows, lit, header, wrong))
                || wrong)
                return false;
        }
        return true;
    };
    for (int i = firstRelay; i < lastRelay; ++i) {
        note(quint8(i), quint8(i + 1));
        if (!step(tr("forward"), i, i + 1, i, i + 1))
            return;
    }
    for (int i = lastRelay; i > firstRelay; --i) {
        note(quint8(i - 1), quint8(i));
        // Backward, the upper relay is the fixed one and the lower one moves, yet the header gets
        // them in ascending order, the same as in the note.
        if (!step(tr("backward"), i, i - 1, i - 1, i))
            return;
    }
    pass();
}

// Works with the single pair of first and last relay and does not walk through those between. With
// rows == 4 it makes four checks: rows 1, 2 and 3 off in turn, then the current line. am changes
// only the letter printed as the step.
void StandThread::multiTest(quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay, quint8 rows,
                            quint16 time, bool am)
{
    const Receivers set = receivers(rows);
    if (!prepareSwitchTest(set, hardwareIdentifier, time, false, true))
        return;
    note(firstRelay, lastRelay);
    bool wrong = false;
    // The row switched off must stay dark while every other row sees the pulse.
    for (quint8 row = 1; row < rows; ++row) {
        const QString header = QStringLiteral("%1\n%2: %3\n%4: %5")
                                   .arg(m_fail, tr("Row"), QString::number(row), tr("Step"),
                                        am ? QStringLiteral("M") : QStringLiteral("N"));
        QSet<quint8> lit = set.rows;
        // Validation keeps rows within the receiver table, so each row from 1 up has a receiver in
        // the set and exactly one is removed.
        lit.remove(expectedReceiver(row));
        if (!(configureRows(hardwareIdentifier, rows, firstRelay, lastRelay, row)
              && check(hardwareIdentifier, time, set.rows, lit, header, wrong))
            || wrong)
            return;
    }
    // The current line switched off: no row may see anything.
    const QString header =
        QStringLiteral("%1\n%2: %3").arg(m_fail, tr("Step"), am ? QStringLiteral("A") : QStringLiteral("B"));
    if (!(configureRows(hardwareIdentifier, rows, firstRelay, lastRelay, CurrentLine)
          && check(hardwareIdentifier, time, set.rows, {}, header, wrong))
        || wrong)
        return;
    pass();
}

// The insulation and contact tests.

void StandThread::insulationTest(quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay, quint16 time)
{
    // Only the output current receiver is left on, because the resistance between two relays is
    // judged by the current they let through.
    if (!(response() && swReset(MainUnit, hardwareIdentifier) && delay(time)
          && rxSet(Assistant::inputVoltageReceiversHardwareIdentifiers(), false) && rxSet(OutputCurrentReceiver, true)
          && setRate({OutputCurrentReceiver})))
        return;
    QString text;
    float least = std::numeric_limits<float>::max();
    for (int b = firstRelay; b < lastRelay; ++b) {
        float r = 0.0f;
        // Both relays of the pair are put on the current line. The first reading uses the lowest
        // voltage, with a target resistance and a duration of zero. If it is no more than 10450
        // ohms, r keeps that value, far below the insulation limit, and the pair is marked as
        // failed.
        if (!(swConfigure(MainUnit, hardwareIdentifier, CurrentLine, quint8(b))
              && swConfigure(MainUnit, hardwareIdentifier, CurrentLine, quint8(b + 1))
              && swApply(MainUnit, hardwareIdentifier) && delay(time)
              && insCycle(ProbeVoltageIndex, m_insulationSamples, m_referenceResistance, 0.0f, 0, r)))
            return;
        // A pair that already takes current at the probe is not given the high voltage.
        if (r > m_referenceResistance * ShortCircuitFactor
            && !insCycle(m_insulationVoltageIndex, m_insulationSamples, m_referenceResistance, m_insulationResistance,
                         m_insulationTime, r))
            return;
        if (!(swReset(MainUnit, hardwareIdentifier) && delay(time)))
            return;
        // A reading of 2.5e9 ohms is printed as 2500.000, one of 3.0e10 as 9999.999.
        const float megaohms = r > OffScale ? OffScaleMegaohms : r / Megaohm;
        // A reading that is not a number fails its pair and the test.
        const bool insulated = r >= m_insulationResistance;
        // The numbers are padded to a fixed width first, relay 5 to two places and the resistance
        // to twelve, so that the lines of the report stay aligned.
        text += QStringLiteral("\n%1 - %2: %3 %4 [%5]")
                    .arg(QStringLiteral("%1").arg(b, 2), QStringLiteral("%1").arg(b + 1, 2),
                         QStringLiteral("%1").arg(double(megaohms), 12, 'f', 3), tr("MOhm"), insulated ? m_ok : m_fail);
        if (!(r >= least))
            least = r;
    }
    const bool ok = least >= m_insulationResistance;
    m_report.setOk(ok);
    m_report.setText((ok ? m_ok : m_fail) + text);
}

// Closes the same relay on the current line in each cycle and keeps the largest resistance seen.
// Of the relay range only firstRelay is used. The rule that cycles is not zero guarantees at least
// one pass of the loop.
void StandThread::contactsTest(quint8 hardwareIdentifier, quint8 firstRelay, quint16 time, quint16 cycles)
{
    // The stand reads a contact whatever happens; only an error text keeps the verdict from the client.
    m_report.setOk(true);
    if (!(response() && rxSet(Assistant::inputVoltageReceiversHardwareIdentifiers(), false)
          && rxSet(OutputCurrentReceiver, true) && setRate({OutputCurrentReceiver}) && swReset(MainUnit, hardwareIdentifier)
          && tctx(m_contactVoltageIndex)))
        return;
    // The voltage is the nominal one of the index, not a measured value; only the current is read
    // back in each cycle.
    const float voltage = Assistant::voltageIndexToVoltage(m_contactVoltageIndex);
    float most = 0.0f;
    for (quint16 cycle = 0; cycle < cycles; ++cycle) {
        ReceiversData data(OutputCurrentReceiver, 1);
        if (!(swConfigure(MainUnit, hardwareIdentifier, CurrentLine, firstRelay)
              && switchedPulse(hardwareIdentifier, data, time, Pauses::Switch)))
            return;
        // The sign of the current does not matter, so the largest value can start from zero. An
        // average of zero gives an infinite resistance for a voltage other than zero, and that
        // then remains the largest.
        const float r = qAbs(voltage / Functions::average(data.receiverData(OutputCurrentReceiver)));
        if (most <= r)
            most = r;
        // Stored after each cycle, so if a later step fails the report still holds the largest
        // value of the cycles completed.
        m_report.setResistance(most);
    }
}
