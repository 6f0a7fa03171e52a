/*
 * Checks a laboratory task against the rules of its test number, then runs that test as chains of
 * hardware steps joined by &&. validateTask() hands the first violated rule's text to
 * acceptTask(), and procedure() finds the test in a table and calls its method with the task
 * fields it takes. The tests return nothing: a failed step ends the test early, and procedure()
 * reads the outcome from m_error. A test that completes writes its verdict, text or samples into
 * m_report, so a measured FAIL goes out as a report and not as an error.
 */
#include "labstand/LabThread.h"

#include "hardware/Assistant.h"
#include "hardware/Functions.h"
#include "hardware/Hardware.h"
#include "hardware/Hex.h"
#include "hardware/Hubs.h"
#include "hardware/ReceiversData.h"
#include "hardware/Support.h"
#include "hardware/TaskRules.h"
#include "hardware/ToolBoard.h"
#include "steps/LabStand.h"
#include "steps/Pauses.h"

#include <QStringList>

#include <cmath>

namespace {

using Test = LabTask::Test;
namespace Switch = Hardware::Switch::Property;
namespace InputVoltage = Hardware::Receiver::InputVoltage::Property;

using Hardware::Hubs::MainUnit;
constexpr quint8 TransmitterIdentifier = Hardware::Transmitter::Property::HardwareIdentifier;
constexpr quint8 ControllerIdentifier = Hardware::TransmitterController::Property::HardwareIdentifier;
constexpr quint8 OutputCurrentIdentifier = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;
// The first input voltage channel. It belongs to row 1 in the numbering of receiverLines() (0 / 2
// + 1), which fits the integrity test, where rows 0 and 1 are the two that get relays.
constexpr quint8 IntegrityReceiver = InputVoltage::HardwareIdentifiers[0];

constexpr quint16 TogglePause = 100;
constexpr quint16 RecoveryHold = 2000;
constexpr quint16 EchoPause = 1000;

// Test 1: the laboratory's echo device outside the instrument model.
constexpr quint8 EchoHub = 2;
// Base values of the echo test: device k is addressed at EchoIdentifier + k with the code EchoCode
// + k, so k = 3 gives 0x50 and 0xCF.
constexpr quint8 EchoIdentifier = 0x4D;
constexpr quint8 EchoCode = 0xCC;
constexpr quint8 EchoDevices = 4;
constexpr quint8 EchoDataLength = 4;
constexpr quint8 PreliminaryIdentifier = 99;
constexpr quint16 EchoTimeout = 15;

// Voltages in mV, resistances in ohms.
constexpr float InsulationResistance = 1000000.0f;
constexpr float ReferenceResistance = 47.0f;
constexpr float CalibrationTolerance = 1.0f; // percent
// A size to be reached on both sides of zero: the polarity test wants at most -20000 mV from
// swapped receivers and at least 20000 mV from normal ones.
constexpr float PolarityVoltage = 20000.0f;

// Fixed notation keeps large and tiny readings free of an exponent: 1234567 with 3 decimals gives
// 1234567.000. NaN becomes the text nan, so a report line can still be formed without a reading.
QString number(float value, int decimals)
{
    return QString::number(double(value), 'f', decimals);
}

// Row receivers read the switch rows 1 to 6; the others are the current receiver and the odd channels.
const QSet<quint8>& rowReceivers()
{
    // Built on first use, while other threads that arrive at the same moment wait. It takes the
    // identifiers at indices 0, 2, 4 and so on. The returned reference is to a static object, so a
    // caller may keep it.
    static const QSet<quint8> receivers = [] {
        QSet<quint8> set;
        for (int index = 0; index < InputVoltage::Channels; index += 2)
            set.insert(InputVoltage::HardwareIdentifiers[index]);
        return set;
    }();
    return receivers;
}

// Takes indices 1, 3, 5 and so on plus the current receiver. It shares no input voltage channel
// with rowReceivers(), so a test can switch one set on and the other off in either order without
// undoing its own setting.
const QSet<quint8>& otherReceivers()
{
    static const QSet<quint8> receivers = [] {
        QSet<quint8> set{OutputCurrentIdentifier};
        for (int index = 1; index < InputVoltage::Channels; index += 2)
            set.insert(InputVoltage::HardwareIdentifiers[index]);
        return set;
    }();
    return receivers;
}

// The comparison is signed and NaN fails it, so a reversed or missing voltage counts as not seen.
// The tests that use it therefore clear the swap of their receivers first.
bool sees(float average)
{
    return average >= LabStand::SeenVoltage;
}

// What a rule looks at: the task and, for the rules of one pair or row of test 3, that row and relay.
struct Subject
{
    // A reference, so a Subject must not outlive the task; m_task lasts as long as the worker.
    // Rules about the whole task get 0 for row and relay and do not read them.
    const LabTask& task;
    quint8 row;
    quint8 relay;
};

bool receiverOrTransmitter(quint8 hardwareIdentifier)
{
    return Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)
        || hardwareIdentifier == TransmitterIdentifier;
}

using Rule = TaskRules::Rule<Subject>;

// The test number fills %1 of every diagnostic; the rule's own values follow.
template <typename... Values>
QStringList withTest(const Subject& s, const Values&... values)
{
    return TaskRules::arguments(qint32(s.task.test()), values...);
}

QStringList testOnly(const Subject& s)
{
    return withTest(s);
}

// The hardware identifier as two hexadecimal digits.
QStringList withIdentifier(const Subject& s)
{
    return withTest(s, hex(s.task.hardwareIdentifier()));
}

// A rule is a condition that holds for a good task, the text for when it does not, and a function
// giving the values for the places in that text, in their order. This rule reads no task field, so
// the same task may be accepted on one stand and refused on another.
const Rule Marker{[](const Subject&) { return !ToolBoard::on(); },
                  "LabThread::validateTask, test == %1, ToolBoard::on()", testOnly};
const Rule HubRule{[](const Subject& s) { return Assistant::validateHub(s.task.hub()); },
                   "LabThread::validateTask, test == %1, hub == %2, !Assistant::validateHub(hub)",
                   [](const Subject& s) { return withTest(s, s.task.hub()); }};
const Rule Cycles{[](const Subject& s) { return s.task.cycles() != 0; },
                  "LabThread::validateTask, test == %1, 0 == cycles", testOnly};
// Accepts 1 to MaxSamples inclusive. The checked count goes into ReceiversData and the measurement
// itself, and in moduleReceiverTest() into the timeout as well.
const Rule Samples{[](const Subject& s) {
                       return s.task.samples() != 0 && s.task.samples() <= Hardware::Receiver::Property::MaxSamples;
                   },
                   "LabThread::validateTask, test == %1, samples == %2, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples",
                   [](const Subject& s) { return withTest(s, s.task.samples()); }};
const Rule Index{[](const Subject& s) { return Assistant::validateVoltageIndex(s.task.voltageIndex()); },
                 "LabThread::validateTask, test == %1, voltageIndex == %2, !Assistant::validateVoltageIndex(voltageIndex)",
                 [](const Subject& s) { return withTest(s, s.task.voltageIndex()); }};
const Rule First{[](const Subject& s) { return Assistant::validateSwitchRelay(s.task.firstRelay()); },
                 "LabThread::validateTask, test == %1, firstRelay == %2, !Assistant::validateSwitchRelay(firstRelay)",
                 [](const Subject& s) { return withTest(s, s.task.firstRelay()); }};
const Rule Last{[](const Subject& s) { return Assistant::validateSwitchRelay(s.task.lastRelay()); },
                "LabThread::validateTask, test == %1, lastRelay == %2, !Assistant::validateSwitchRelay(lastRelay)",
                [](const Subject& s) { return withTest(s, s.task.lastRelay()); }};
// Strict, so equal relays are refused and the insulation and switch tests have at least one pair
// to work on. It also keeps the subtraction in Parity, which is checked after it, at 1 or more.
const Rule Order{[](const Subject& s) { return s.task.firstRelay() < s.task.lastRelay(); },
                 "LabThread::validateTask, test == %1, firstRelay == %2, lastRelay == %3, firstRelay >= lastRelay",
                 [](const Subject& s) { return withTest(s, s.task.firstRelay(), s.task.lastRelay()); }};
// The diagnostic states what must hold, not what failed; clients know it so.
const Rule Parity{[](const Subject& s) { return (s.task.lastRelay() - s.task.firstRelay()) % 2 != 0; },
                  "LabThread::validateTask, test == %1, firstRelay == %2, lastRelay == %3, (lastRelay - firstRelay) % 2 != 0",
                  [](const Subject& s) { return withTest(s, s.task.firstRelay(), s.task.lastRelay()); }};
const Rule Receiver{
    [](const Subject& s) { return Assistant::validateReceiverHardwareIdentifier(s.task.hardwareIdentifier()); },
    "LabThread::validateTask, test == %1, hardwareIdentifier == 0x%2, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier))",
    withIdentifier};
const Rule SwitchRule{
    [](const Subject& s) { return Assistant::validateSwitchHardwareIdentifier(s.task.hardwareIdentifier()); },
    "LabThread::validateTask, test == %1, hardwareIdentifier == 0x%2, !Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier))",
    withIdentifier};
const Rule Pairs{[](const Subject& s) { return !(s.task.rowsRelays().isEmpty() && s.task.rows().isEmpty()); },
                 "LabThread::validateTask, test == %1, rowsRelays.isEmpty() && rows.isEmpty()", testOnly};
const Rule Row{[](const Subject& s) { return s.row < Switch::Rows; },
               "LabThread::validateTask, test == %1, row == %2, row >= Hardware::Switch::Property::Rows",
               [](const Subject& s) { return withTest(s, s.row); }};
// withIdentifier() fills %1 and %2, and the relay is appended as %3. SwitchRule has already passed
// when this runs, since validateTask() looks at the pairs after the list of the test.
const Rule Relay{[](const Subject& s) {
                     return Assistant::validateSwitchHardwareIdentifierRelay(s.task.hardwareIdentifier(), s.relay);
                 },
                 "LabThread::validateTask, test == %1, hardwareIdentifier == 0x%2, relay == %3, "
                 "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)",
                 [](const Subject& s) { return withIdentifier(s) << QString::number(s.relay); }};
// The block is written after "0x" in decimal, as clients know it.
const Rule Offs{[](const Subject& s) {
                    // The block has to be known as 0 or 1 before it serves as an index into Offs,
                    // so the size check stands first. A task with no rows to switch off passes
                    // whatever its block is.
                    const quint8 block = Assistant::switchHardwareIdentifierToBlock(s.task.hardwareIdentifier());
                    return s.task.rows().isEmpty() || (block < 2 && Switch::Offs[block]);
                },
                "LabThread::validateTask, test == %1, block == 0x%2, !rows.isEmpty() && !Hardware::Switch::Property::Offs[block]",
                [](const Subject& s) {
                    return withTest(s, Assistant::switchHardwareIdentifierToBlock(s.task.hardwareIdentifier()));
                }};
// Test 4 by module: a receiver or the transmitter on the main unit; a switch anywhere; the controller
// only where the model has one; nothing else.
const Rule MainUnitRule{[](const Subject& s) {
                            // Holds for a module that is neither a receiver nor the transmitter
                            // and leaves it to the two rules that follow. A receiver on MainUnit
                            // passes; the same receiver on another hub is refused here.
                            return !receiverOrTransmitter(s.task.hardwareIdentifier()) || s.task.hub() == MainUnit;
                        },
                        "LabThread::validateTask, test == %1, hardwareIdentifier == 0x%2, hub == %3, hub != 0",
                        [](const Subject& s) { return withIdentifier(s) << QString::number(s.task.hub()); }};
const Rule Controller{[](const Subject& s) {
                          return s.task.hardwareIdentifier() != ControllerIdentifier
                              || Hardware::TransmitterController::Property::Available;
                      },
                      "LabThread::validateTask, test == %1, hardwareIdentifier == 0x%2, !Hardware::TransmitterController::Property::Available",
                      withIdentifier};
const Rule OtherModule{[](const Subject& s) {
                           const quint8 identifier = s.task.hardwareIdentifier();
                           // Lets the controller's identifier through without asking whether the
                           // model has one, because the Controller rule stands earlier in the list
                           // and has refused it by then if not.
                           return receiverOrTransmitter(identifier)
                               || Assistant::validateSwitchHardwareIdentifier(identifier)
                               || identifier == ControllerIdentifier;
                       },
                       "LabThread::validateTask, test == %1, hardwareIdentifier == 0x%2,",
                       withIdentifier};
const Rule Available{[](const Subject&) { return Hardware::TransmitterController::Property::Available; },
                     "LabThread::validateTask, test == %1, !Hardware::TransmitterController::Property::Available", testOnly};
const Rule Pulse{[](const Subject& s) { return s.task.pulse() >= Hardware::Transmitter::Property::StartTime; },
                 "LabThread::validateTask, test == %1, pulse == %2, pulse < Hardware::Transmitter::Property::StartTime",
                 [](const Subject& s) { return withTest(s, s.task.pulse()); }};
const Rule Pause{[](const Subject& s) { return s.task.pause() >= Hardware::Transmitter::Property::MinPause; },
                 "LabThread::validateTask, test == %1, pause == %2, pause < Hardware::Transmitter::Property::MinPause",
                 [](const Subject& s) { return withTest(s, s.task.pause()); }};

// The rules of each test in the order it applies them; test 3 adds its per-pair and per-row rules.
const QMap<Test, QVector<const Rule*>>& testRules()
{
    // The order is visible to clients, because a task that breaks several rules is answered with
    // the first one. Some rules also lean on earlier ones: Order stands before Parity, and
    // Controller before OtherModule. The entries are addresses, so a rule listed here has to be a
    // lasting object such as the constants above, not a local or a temporary.
    static const QMap<Test, QVector<const Rule*>> rules{
        {Test::ModuleConnectionTest, {&Cycles}},
        {Test::ModuleReceiverTest, {&Receiver, &Samples}},
        {Test::ModuleSwitchTest, {&HubRule, &SwitchRule, &Pairs}},
        {Test::ModuleToggleTest, {&HubRule, &Cycles, &MainUnitRule, &Controller, &OtherModule}},
        {Test::SystemCableInsulationTest, {&Marker, &HubRule, &First, &Samples, &Index, &Last, &Order}},
        {Test::SystemCableIntegrityTest, {&Marker, &HubRule, &First, &Last, &Order, &Parity}},
        {Test::SystemContactTest, {&Marker, &HubRule, &Cycles, &First, &Index}},
        {Test::SystemExtensionTest, {&Marker}},
        {Test::SystemFullSwitchTest, {&Marker, &HubRule, &First, &Last, &Order, &Cycles}},
        {Test::SystemMultiHubSwitchTest, {&Marker, &HubRule, &Cycles}},
        {Test::SystemQuickSwitchTest, {&Marker, &HubRule, &First, &Last, &Order, &Cycles}},
        {Test::SystemReceiverCalibrationTest, {&Marker, &Samples, &Index}},
        {Test::SystemReceiverPolarityTest, {&Marker}},
        {Test::SystemSwitchRecoveryTest, {&Marker, &HubRule, &Cycles}},
        {Test::SystemTransmitterControllerTest, {&Marker, &Available}},
        {Test::SystemTransmitterTest, {&Marker, &Pulse, &Pause, &Index, &Cycles}},
    };
    return rules;
}

// The diagnostic of the first rule that does not hold, or a null text.
QString violation(const QVector<const Rule*>& rules, const Subject& subject)
{
    return TaskRules::violation(rules, subject);
}

// A test number outside the table.
const Rule TestNumber{[](const Subject&) { return false; }, "LabThread::validateTask, test == %1", testOnly};

} // namespace

// Both verdict words are set at construction. OK is the same in every language, while FAIL is
// translated once, with the translation in force at that moment, and later reports reuse it.
LabThread::LabThread(const LabTask& task, QObject* parent)
    : Worker(task, parent)
    , m_ok(QStringLiteral("OK"))
    , m_fail(tr("FAIL"))
{
}

bool LabThread::validateTask()
{
    // The iterator may be compared with constEnd() only if both come from the same map.
    // testRules() returns one static map by reference, so they do.
    const auto rules = testRules().constFind(m_task.test());
    QString found;
    if (rules == testRules().constEnd()) {
        found = violation({&TestNumber}, Subject{m_task, 0, 0});
    } else {
        found = violation(*rules, Subject{m_task, 0, 0});
        // The module switch test carries lists, which the table cannot cover. The stages are the
        // rules of the whole task, each pair with its row before its relay, the block's ability to
        // switch rows off, and the rows to switch off. A null found means that nothing was
        // violated so far.
        if (found.isNull() && m_task.test() == Test::ModuleSwitchTest) {
            for (const auto& pair : m_task.rowsRelays()) {
                found = violation({&Row, &Relay}, Subject{m_task, pair.first, pair.second});
                if (!found.isNull())
                    break;
            }
            if (found.isNull())
                found = violation({&Offs}, Subject{m_task, 0, 0});
            for (const quint8 row : m_task.rows()) {
                // Checked before the rule, so a violation found by the pairs, by Offs or by an
                // earlier row is not overwritten with the null result of a good row.
                if (!found.isNull())
                    break;
                found = violation({&Row}, Subject{m_task, row, 0});
            }
        }
    }
    return acceptTask(found);
}

bool LabThread::procedure()
{
    // Each test with the task fields it takes, in their order.
    using Procedure = void (*)(LabThread& w, const LabTask& t);
    // Lambdas without captures convert to plain function pointers. The worker and its task
    // therefore come in as arguments, and one static table serves every LabThread.
    static const QMap<Test, Procedure> procedures{
        {Test::ModuleConnectionTest, [](LabThread& w, const LabTask& t) { w.moduleConnectionTest(t.cycles(), t.convert()); }},
        {Test::ModuleReceiverTest,
         [](LabThread& w, const LabTask& t) { w.moduleReceiverTest(t.hardwareIdentifier(), t.samples(), t.convert()); }},
        {Test::ModuleSwitchTest,
         [](LabThread& w, const LabTask& t) {
             w.moduleSwitchTest(t.hub(), t.hardwareIdentifier(), t.rowsRelays(), t.rows());
         }},
        {Test::ModuleToggleTest,
         [](LabThread& w, const LabTask& t) { w.moduleToggleTest(t.hub(), t.hardwareIdentifier(), t.cycles()); }},
        {Test::SystemCableInsulationTest,
         [](LabThread& w, const LabTask& t) {
             w.systemCableInsulationTest(t.hub(), t.firstRelay(), t.lastRelay(), t.samples(), t.voltageIndex());
         }},
        {Test::SystemCableIntegrityTest,
         [](LabThread& w, const LabTask& t) { w.systemCableIntegrityTest(t.hub(), t.firstRelay(), t.lastRelay()); }},
        {Test::SystemContactTest,
         [](LabThread& w, const LabTask& t) {
             w.systemContactTest(t.hub(), t.firstRelay(), t.voltageIndex(), t.cycles());
         }},
        {Test::SystemExtensionTest, [](LabThread& w, const LabTask&) { w.systemExtensionTest(); }},
        {Test::SystemFullSwitchTest,
         [](LabThread& w, const LabTask& t) {
             w.systemFullSwitchTest(t.hub(), t.firstRelay(), t.lastRelay(), t.cycles());
         }},
        {Test::SystemMultiHubSwitchTest,
         [](LabThread& w, const LabTask& t) { w.systemMultiHubSwitchTest(t.hub(), t.cycles()); }},
        {Test::SystemQuickSwitchTest,
         [](LabThread& w, const LabTask& t) {
             w.systemQuickSwitchTest(t.hub(), t.firstRelay(), t.lastRelay(), t.cycles());
         }},
        {Test::SystemReceiverCalibrationTest,
         [](LabThread& w, const LabTask& t) { w.systemReceiverCalibrationTest(t.samples(), t.voltageIndex()); }},
        {Test::SystemReceiverPolarityTest, [](LabThread& w, const LabTask&) { w.systemReceiverPolarityTest(); }},
        {Test::SystemSwitchRecoveryTest,
         [](LabThread& w, const LabTask& t) { w.systemSwitchRecoveryTest(t.hub(), t.cycles()); }},
        {Test::SystemTransmitterControllerTest,
         [](LabThread& w, const LabTask& t) {
             w.systemTransmitterControllerTest(t.positive(), t.pulse(), t.pause(), t.cycles());
         }},
        {Test::SystemTransmitterTest,
         [](LabThread& w, const LabTask& t) {
             w.systemTransmitterTest(t.positive(), t.pulse(), t.pause(), t.voltageIndex(), t.cycles());
         }},
    };
    // The rules refuse any other test number.
    const Procedure run = procedures.value(m_task.test(), nullptr);
    if (run != nullptr)
        run(*this, m_task);
    return m_error.isEmpty();
}

// Shared steps.

bool LabThread::probePulse(ReceiversData& data)
{
    // Takes one sample, so the ReceiversData handed in has to be built for one sample too, as the
    // callers here do.
    return pulse(true, 1, data);
}

bool LabThread::switchedProbe(quint8 hub, ReceiversData& data)
{
    // The caller configures the relays first; this applies them, waits for them to settle,
    // measures and resets them. The chain stops at the first failure, so the reset is not reached
    // after a failed pulse. systemCableIntegrityTest() calls switchOff() for that case.
    return swApply(hub) && delay(Pauses::Switch) && probePulse(data) && swReset(hub) && delay(Pauses::Switch);
}

// Names the relay pair about to be measured, so the tests call it before they configure those
// relays. The extended state is read from Hubs again for each note.
void LabThread::setNote(quint8 hub, quint8 a, quint8 b)
{
    notePair(hub, a, b, Hubs::instance()->extended());
}

void LabThread::pass()
{
    m_report.setOk(true);
    m_report.setText(m_ok);
}

// Brings the output down after a failed step. Each command is tried whatever the one before
// returned, and the transmitter comes before the switches, so that relays are not opened while it
// may still be driving. These steps can leave texts of their own in m_error, so the first cause is
// saved and put back.
void LabThread::switchOff(quint8 hub)
{
    const QString cause = m_error;
    txStop();
    txDischarge();
    swReset(hub);
    m_error = cause;
}

// Each detail line begins with a line break, so joining without a separator leaves the verdict
// alone on the first line. Without details the text is just the word.
QString LabThread::verdict(bool ok, const QString& lines) const
{
    return (ok ? m_ok : m_fail) + lines;
}

// The key is an even channel counted from 0: channel 0 gives row 1 and channel 4 gives row 3. The
// flag marks a reading that differs from the expected one, so FAIL can stand beside a high voltage
// where the row should have shown none.
QString LabThread::receiverLines(const Readings& readings) const
{
    QString lines;
    for (auto reading = readings.cbegin(); reading != readings.cend(); ++reading) {
        lines += QStringLiteral("\n%1: %2, %3: %4 %5 [%6]")
                     .arg(tr("Row"))
                     .arg(reading.key() / 2 + 1)
                     .arg(tr("Input voltage"), number(reading.value().first, 3), tr("mV"),
                          reading.value().second ? m_fail : m_ok);
    }
    return lines;
}

// Module tests.

void LabThread::moduleConnectionTest(quint16 cycles, bool convert)
{
    // In this test the convert flag asks for two opening commands, to hub 1 and the main unit, not
    // for converted readings as in moduleReceiverTest(). Their replies are not awaited; a pause of
    // one second follows instead.
    if (convert
        && !(sendCommand(1, PreliminaryIdentifier, EchoCode, EchoCode, {})
             && sendCommand(MainUnit, PreliminaryIdentifier, EchoCode, EchoCode, {}) && delay(EchoPause)))
        return;
    for (quint16 i = 0; i < cycles; ++i) {
        // The devices are addressed in turn. Cycle index 5 gives k = 1, identifier 0x4E and the
        // value 0xCD, which serves as command, command identifier and each of the four payload
        // bytes.
        const quint8 k = quint8(i % EchoDevices);
        const quint8 v = quint8(EchoCode + k);
        // Sized before the wait, because waitMessage() takes the expected data length from the
        // buffer it is given.
        QByteArray reply(EchoDataLength, '\0');
        if (!(sendCommand(EchoHub, quint8(EchoIdentifier + k), v, v, QByteArray(EchoDataLength, char(v)))
              && waitMessage(EchoHub, quint8(EchoIdentifier + k), v, v, EchoTimeout, reply)))
            return;
    }
    m_report.setOk(true);
}

void LabThread::moduleReceiverTest(quint8 hardwareIdentifier, quint16 samples, bool convert)
{
    QSet<quint8> answered;
    // This call can succeed with no receiver answering, hence the isEmpty() check below, which
    // avoids an rxSet() for an empty set.
    if (!softResponse(MainUnit, Assistant::receiversHardwareIdentifiers(), answered))
        return;
    // The receiver under test leaves the group before the group is switched off. It has to pass
    // hardResponse() and is then switched on by itself.
    answered.remove(hardwareIdentifier);
    ReceiversData data(hardwareIdentifier, samples);
    const quint16 wait = Assistant::measurementTimeout(samples);
    if (!(hardResponse(MainUnit, hardwareIdentifier) && (answered.isEmpty() || rxSet(answered, false))
          && rxSet(hardwareIdentifier, true) && (!Support::instance()->ROff() || delay(Pauses::Switch))
          && setRate({hardwareIdentifier}) && rxStart(samples) && rxGet(data, wait, convert)))
        return;
    m_report.setOk(true);
    // The samples go out without a limit being applied to them; ok says here that the measurement
    // ran.
    m_report.setSamples(data.receiverData(hardwareIdentifier));
}

void LabThread::moduleSwitchTest(quint8 hub, quint8 hardwareIdentifier, const RowsRelays& rowsRelays,
                                 const QVector<quint8>& rows)
{
    // Starting from a reset keeps relays of an earlier task out of what is applied at the end.
    if (!(hardResponse(hub, hardwareIdentifier) && swReset(hub, hardwareIdentifier) && delay(Pauses::Switch)))
        return;
    // The off commands go first, so for a row that stands in both lists the relay command is the
    // later one.
    for (const quint8 row : rows) {
        if (!swOff(hub, hardwareIdentifier, row))
            return;
    }
    for (const auto& rowRelay : rowsRelays) {
        if (!swConfigure(hub, hardwareIdentifier, rowRelay.first, rowRelay.second))
            return;
    }
    // No reset follows: the requested relays stay applied after the report has gone out, until
    // something else resets them.
    if (swApply(hub, hardwareIdentifier) && delay(Pauses::Switch))
        m_report.setOk(true);
}

void LabThread::moduleToggleTest(quint8 hub, quint8 hardwareIdentifier, quint16 cycles)
{
    // The rules let a receiver or the transmitter through, but only a switch has relays to toggle.
    const quint8 block = Assistant::switchHardwareIdentifierToBlock(hardwareIdentifier);
    // Ends the test before a command is sent and without an error text, so the worker still emits
    // its report, with ok not set by this test. The check also keeps block a valid index into
    // Offs, FirstRelays and LastRelays below.
    if (block >= 2)
        return;
    if (!(hardResponse(hub, hardwareIdentifier) && swReset(hub, hardwareIdentifier) && delay(Pauses::Switch)))
        return;
    for (quint16 cycle = 0; cycle < cycles; ++cycle) {
        // A block that can switch rows off gets one extra round per cycle, with all rows off,
        // before its relays are taken one by one.
        if (Switch::Offs[block]) {
            for (quint8 row = 0; row < Switch::Rows; ++row) {
                if (!swOff(hub, hardwareIdentifier, row))
                    return;
            }
            if (!(swApply(hub, hardwareIdentifier) && delay(TogglePause) && swReset(hub, hardwareIdentifier)
                  && delay(TogglePause)))
                return;
        }
        // The counter is an int because a quint8 could not pass a last relay of 255 and the loop
        // would not end. Each round applies one relay on all rows and holds both states for 100
        // ms, so a cycle takes at least 200 ms per relay.
        for (int relay = Switch::FirstRelays[block]; relay <= Switch::LastRelays[block]; ++relay) {
            for (quint8 row = 0; row < Switch::Rows; ++row) {
                if (!swConfigure(hub, hardwareIdentifier, row, quint8(relay)))
                    return;
            }
            if (!(swApply(hub, hardwareIdentifier) && delay(TogglePause) && swReset(hub, hardwareIdentifier)
                  && delay(TogglePause)))
                return;
        }
    }
    m_report.setOk(true);
}

// Switch and cable tests.

void LabThread::systemCableInsulationTest(quint8 hub, quint8 firstRelay, quint8 lastRelay, quint16 samples,
                                          quint16 voltageIndex)
{
    // The current receiver is the one that is read, so the input voltage receivers are switched
    // off. The test voltage is set once, since it is the same for each pair.
    if (!(response() && rxSet(Assistant::inputVoltageReceiversHardwareIdentifiers(), false)
          && rxSet(OutputCurrentIdentifier, true) && setRate({OutputCurrentIdentifier}) && tctx(voltageIndex)
          && reset() && delay(Pauses::Switch)))
        return;
    const float voltage = Assistant::voltageIndexToVoltage(voltageIndex);
    QString lines;
    // Takes each pair once with a below b: relays 1 to 4 give 1-2, 1-3, 1-4, 2-3, 2-4 and 3-4. The
    // number of pairs is n * (n - 1) / 2, so 40 relays mean 780 measurements.
    for (quint8 a = firstRelay; a < lastRelay; ++a) {
        for (quint8 b = quint8(a + 1); b <= lastRelay; ++b) {
            setNote(hub, a, b);
            ReceiversData first(OutputCurrentIdentifier, samples);
            ReceiversData second(OutputCurrentIdentifier, samples);
            if (!(swConfigure(hub, 0, a) && swConfigure(hub, 0, b) && swApply(hub) && delay(Pauses::Switch)
                  && pulsePair(samples, first, second) && swReset(hub) && delay(Pauses::Switch))) {
                // Going on would close further relays with the output perhaps still on.
                switchOff(hub);
                return;
            }
            // Half the difference of the two readings cancels an offset present in both: 0.6 and
            // -0.4 give 0.5. The absolute value makes it irrelevant which of the two is the
            // larger.
            const float current = std::fabs(Functions::average(first.receiverData(OutputCurrentIdentifier))
                                            - Functions::average(second.receiverData(OutputCurrentIdentifier)))
                * 0.5f;
            // Millivolts over milliamperes give ohms. 500000 mV and 0.25 mA give 2000000, which is
            // above the limit and adds no line; 1 mA gives 500000 and a line with 500.000 kOhm.
            const float resistance = voltage / current;
            // No current at all is insulation; no number at all, as without a test voltage, is not.
            if (resistance >= InsulationResistance)
                continue;
            lines += QStringLiteral("\n%1: %2 - %3, %4: %5 %6 [%7]")
                         .arg(tr("Relays"))
                         .arg(a)
                         .arg(b)
                         .arg(tr("Resistance"), number(resistance / 1000.0f, 3), tr("kOhm"), m_fail);
        }
    }
    // The output has to be down before a result goes out. If either step fails, its error is
    // reported in place of the result.
    if (!(txStop() && txDischarge()))
        return;
    // Lines were written for failing pairs only, so having none is the pass.
    m_report.setText(verdict(lines.isEmpty(), lines));
    m_report.setOk(lines.isEmpty());
}

void LabThread::systemCableIntegrityTest(quint8 hub, quint8 firstRelay, quint8 lastRelay)
{
    // The wide command that switches receivers off comes before the one that switches the single
    // receiver on, so it cannot undo it.
    if (!(response() && rxSet(Assistant::receiversHardwareIdentifiers(), false) && rxSet(IntegrityReceiver, true)
          && setRate({IntegrityReceiver}) && rxSwap(IntegrityReceiver, false) && delay(Pauses::Switch) && reset()
          && delay(Pauses::Switch) && tctx(LabStand::TestPulseIndex)))
        return;
    // Parity makes the number of relays even, so the range splits into equal halves. Relays 1 to 8
    // give mid = 1 + 8 / 2 = 5, and the probes are 1-2 with 5-6, 2-3 with 6-7 and 3-4 with 7-8. b
    // walks the lower half on row 0 while m walks the upper half on row 1.
    const int mid = firstRelay + (lastRelay - firstRelay + 1) / 2;
    bool ok = true;
    QString lines;
    for (int b = firstRelay, m = mid; m + 1 <= lastRelay; ++b, ++m) {
        setNote(hub, quint8(b), quint8(b + 1));
        ReceiversData data(IntegrityReceiver, 1);
        if (!(swConfigure(hub, 0, quint8(b)) && swConfigure(hub, 0, quint8(b + 1)) && swConfigure(hub, 1, quint8(m))
              && swConfigure(hub, 1, quint8(m + 1)) && switchedProbe(hub, data))) {
            // The chain may have stopped with relays applied and the output on, so both are taken
            // down before the test ends. The text of the failed step survives this.
            switchOff(hub);
            return;
        }
        const float voltage = Functions::average(data.receiverData(IntegrityReceiver));
        const bool seen = sees(voltage);
        // One bad probe settles the verdict, but the loop goes on, so the report has a line for
        // each probe, good or bad, unlike that of the insulation test.
        ok = ok && seen;
        lines += QStringLiteral("\n%1: %2 - %3 / %4 - %5, %6: %7 %8 [%9]")
                     .arg(tr("Relays"))
                     .arg(b)
                     .arg(b + 1)
                     .arg(m)
                     .arg(m + 1)
                     .arg(tr("Input voltage"), number(voltage, 3), tr("mV"), seen ? m_ok : m_fail);
    }
    m_report.setText(verdict(ok, lines));
    m_report.setOk(ok);
}

void LabThread::systemExtensionTest()
{
    pass();
}

// Asks switchTest() for one probe per row, in which the receiver of that row alone may see the
// voltage.
void LabThread::systemFullSwitchTest(quint8 hub, quint8 firstRelay, quint8 lastRelay, quint16 cycles)
{
    switchTest(true, hub, firstRelay, lastRelay, cycles);
}

void LabThread::systemMultiHubSwitchTest(quint8, quint16)
{
    pass();
}

// Asks switchTest() for one probe per relay pair, in which each row receiver has to see the
// voltage.
void LabThread::systemQuickSwitchTest(quint8 hub, quint8 firstRelay, quint8 lastRelay, quint16 cycles)
{
    switchTest(false, hub, firstRelay, lastRelay, cycles);
}

// Common body of the full and the quick switch test. It walks through neighbouring relays up and
// then down in each cycle, and the first reading that is not as expected ends it with a FAIL
// report; pass() is reached only when none was found.
void LabThread::switchTest(bool full, quint8 hub, quint8 firstRelay, quint8 lastRelay, quint16 cycles)
{
    if (!(response() && rxSet(rowReceivers(), true) && rxSet(otherReceivers(), false) && setRate(rowReceivers())
          && rxSwap(rowReceivers(), false) && delay(Pauses::Switch) && reset() && (full || delay(Pauses::Switch))
          && tctx(LabStand::TestPulseIndex)))
        return;
    // One probe: true when the step chain held. Each row receiver's reading goes into readings, marked bad
    // when it is not what the row expects.
    const auto probe = [&](int row, Readings& readings) {
        ReceiversData data(rowReceivers(), 1);
        if (!switchedProbe(hub, data))
            return false;
        for (const quint8 receiver : rowReceivers()) {
            const quint8 channel = Assistant::inputVoltageReceiverHardwareIdentifierToChannel(receiver);
            const float average = Functions::average(data.receiverData(receiver));
            // Row r is read by the row receiver of channel 2(r - 1); row 0 has none.
            const bool expected = full ? row > 0 && channel == 2 * (row - 1) : true;
            // In a full test the probe of row 3 wants channel 4 to see the voltage and the other
            // row receivers to see none, and the probe of row 0 wants none at all. A voltage on
            // the wrong row is therefore as bad as a missing one.
            readings.insert(channel, {average, expected != sees(average)});
        }
        return true;
    };
    for (quint16 cycle = 0; cycle < cycles; ++cycle) {
        for (int direction = 0; direction < 2; ++direction) {
            const bool forward = direction == 0;
            // Relays 3 to 5 give 3-4 and 4-5 going forward, then 5-4 and 4-3 going backward. The
            // loop stops one relay short of the end because the moving relay is the next one
            // along.
            for (int a = forward ? firstRelay : lastRelay; forward ? a < lastRelay : a > firstRelay;
                 forward ? ++a : --a) {
                // The relay on all rows is a; the other one moves.
                const quint8 fixed = quint8(a);
                const quint8 moving = quint8(forward ? a + 1 : a - 1);
                const quint8 lower = qMin(fixed, moving);
                const quint8 upper = qMax(fixed, moving);
                setNote(hub, lower, upper);
                // In the quick test the same reading is expected on each row, so one probe covers
                // them all.
                const int rows = full ? Switch::Rows : 1;
                for (int row = 0; row < rows; ++row) {
                    bool configured = true;
                    // The relays are configured again for each probe, because switchedProbe() ends
                    // with a reset. The flag in the condition stops the loop at the first failed
                    // command.
                    for (quint8 k = 0; configured && k < Switch::Rows; ++k) {
                        configured = full ? swConfigure(hub, k, fixed)
                                          : swConfigure(hub, k, lower) && swConfigure(hub, k, upper);
                    }
                    // While the fixed relay is on all rows, the moving one goes on row 0 and on
                    // the row under test. For row 0 these are the same command twice.
                    if (full)
                        configured = configured && swConfigure(hub, 0, moving) && swConfigure(hub, quint8(row), moving);
                    Readings readings;
                    if (!(configured && probe(row, readings)))
                        return;
                    bool bad = false;
                    for (const auto& reading : qAsConst(readings))
                        bad = bad || reading.second;
                    if (!bad)
                        continue;
                    // The report describes the first bad probe: the cycle counted from 1, the
                    // direction, the relays with the lower one first and, in the full test, the
                    // row. The readings of all row receivers follow, the good ones too.
                    QString text = QStringLiteral("%1\n%2: %3\n%4: %5\n%6: %7 - %8")
                                       .arg(m_fail, tr("Cycle"))
                                       .arg(cycle + 1)
                                       .arg(tr("Direction"), forward ? tr("forward") : tr("backward"), tr("Relays"))
                                       .arg(lower)
                                       .arg(upper);
                    if (full)
                        text += QStringLiteral("\n%1: %2").arg(tr("Row")).arg(row);
                    m_report.setOk(false);
                    m_report.setText(text + receiverLines(readings));
                    return;
                }
            }
        }
    }
    pass();
}

void LabThread::systemSwitchRecoveryTest(quint8 hub, quint16 cycles)
{
    if (!(hardResponse(hub, Assistant::switchesHardwareIdentifiers()) && swReset(hub) && delay(Pauses::Switch)))
        return;
    // Relays are counted from 0, so the last relay of the second block plus 1 is their number, and
    // the loop below covers both blocks.
    constexpr quint8 Relays = Switch::LastRelays[1] + 1;
    for (quint16 cycle = 0; cycle < cycles; ++cycle) {
        for (quint8 row = 0; row < Switch::Rows; ++row) {
            for (quint8 relay = 0; relay < Relays; ++relay) {
                if (!swConfigure(hub, row, relay))
                    return;
            }
            // The relays of one row are applied together and held for two seconds. The reset comes
            // before the next row is configured, so two rows are not applied at once. With the
            // hold alone, a cycle takes two seconds per row.
            if (!(swApply(hub) && delay(RecoveryHold) && swReset(hub) && delay(Pauses::Switch)))
                return;
        }
    }
    pass();
}

// Receiver and transmitter tests.

void LabThread::systemContactTest(quint8 hub, quint8 firstRelay, quint16 voltageIndex, quint16 cycles)
{
    if (!(response() && rxSet(Assistant::inputVoltageReceiversHardwareIdentifiers(), false)
          && rxSet(Assistant::outputCurrentVoltageReceiversHardwareIdentifiers(), true)
          && setRate({OutputCurrentIdentifier}) && reset() && tctx(voltageIndex)))
        return;
    const float voltage = Assistant::voltageIndexToVoltage(voltageIndex);
    float largest = 0.0f;
    for (quint16 cycle = 0; cycle < cycles; ++cycle) {
        ReceiversData data(OutputCurrentIdentifier, 1);
        if (!(swConfigure(hub, 0, firstRelay) && switchedProbe(hub, data)))
            return;
        const float resistance = std::fabs(voltage / Functions::average(data.receiverData(OutputCurrentIdentifier)));
        // Keeps the worst cycle: 0.4, 0.9 and 0.5 ohm report 0.9. A current of zero gives
        // infinity, which no later finite value replaces, while NaN fails the comparison and
        // leaves the earlier value.
        if (resistance >= largest)
            largest = resistance;
        m_report.setSamples({largest});
    }
    // The resistance is not judged here; ok says that the cycles ran.
    m_report.setOk(true);
}

void LabThread::systemReceiverCalibrationTest(quint16 samples, quint16 voltageIndex)
{
    QSet<quint8> receivers = Assistant::inputVoltageReceiversHardwareIdentifiers();
    receivers.insert(OutputCurrentIdentifier);
    ReceiversData first(receivers, samples);
    ReceiversData second(receivers, samples);
    if (!(hardResponse(MainUnit, Assistant::hardwareIdentifiers(MainUnit)) && rxSet(receivers, true)
          && setRate(receivers) && rxSwap(receivers, false) && delay(Pauses::Switch) && swReset(MainUnit)
          && delay(Pauses::Switch)))
        return;
    // Starts at 1, so row 0 gets no relay. The other rows get the first relay of the first block
    // and the last relay of the second.
    for (quint8 row = 1; row < Switch::Rows; ++row) {
        if (!(swConfigure(MainUnit, row, Switch::FirstRelays[0]) && swConfigure(MainUnit, row, Switch::LastRelays[1])))
            return;
    }
    // One pair of pulses serves all channels: the current and the input voltages come from the
    // same two measurements, so each voltage is divided by the current that flowed with it.
    if (!(swApply(MainUnit) && delay(Pauses::Switch) && tctx(voltageIndex) && pulsePair(samples, first, second)
          && swReset(MainUnit) && delay(Pauses::Switch)))
        return;
    const auto difference = [&](quint8 receiver) {
        return Functions::average(first.receiverData(receiver)) - Functions::average(second.receiverData(receiver));
    };
    // May be negative, since its sign drops out below, where the absolute value of the quotient is
    // taken.
    const float current = difference(OutputCurrentIdentifier) * 0.5f;
    bool ok = true;
    QString lines;
    // Channels count from 1 in the text and from 0 in the identifier array. The loop goes on after
    // a bad channel, so the report has a line for each.
    for (int channel = 1; channel <= InputVoltage::Channels; ++channel) {
        const float resistance = std::fabs(std::fabs(difference(InputVoltage::HardwareIdentifiers[channel - 1])) * 0.5f
                                           / current);
        // For 9480 mV and 200 mA the resistance is 47.4 ohms, 0.9 % above the reference, and the
        // channel passes. With 9500 mV it is 47.5 ohms, 1.1 % above, and the channel fails.
        const float deviation = (resistance - ReferenceResistance) * 100.0f / ReferenceResistance;
        // No signal gives no number, which is no pass.
        const bool passes = std::fabs(deviation) <= CalibrationTolerance;
        ok = ok && passes;
        lines += QStringLiteral("\n%1: %2, %3: %4 % [%5]")
                     .arg(tr("Channel"))
                     .arg(channel)
                     .arg(tr("Deviation"), number(deviation, 1), passes ? m_ok : m_fail);
    }
    m_report.setOk(ok);
    m_report.setText(verdict(ok, lines));
}

void LabThread::systemReceiverPolarityTest()
{
    const QSet<quint8>& rows = rowReceivers();
    if (!(hardResponse(MainUnit, Assistant::hardwareIdentifiers(MainUnit)) && rxSet(otherReceivers(), false)
          && rxSet(rows, true) && setRate(rows) && rxSwap(rows, true) && delay(Pauses::Switch) && swReset(MainUnit)
          && delay(Pauses::Switch)))
        return;
    const quint8 a = Switch::FirstRelays[0];
    const quint8 b = Switch::LastRelays[1];
    setNote(MainUnit, a, b);
    ReceiversData swapped(rows, 1);
    ReceiversData normal(rows, 1);
    for (quint8 row = 0; row < Switch::Rows; ++row) {
        if (!(swConfigure(MainUnit, row, a) && swConfigure(MainUnit, row, b)))
            return;
    }
    // The relays stay applied and the pulse is the same for both readings; only the swap setting
    // changes in between, so a change of sign comes from the receivers. For this reason
    // switchedProbe(), which resets the relays, does not fit here. Measuring the swapped state
    // first leaves the receivers unswapped at the end.
    if (!(swApply(MainUnit) && delay(Pauses::Switch) && tctx(LabStand::TestPulseIndex) && probePulse(swapped)
          && rxSwap(rows, false) && delay(Pauses::Switch) && probePulse(normal) && swReset(MainUnit)
          && delay(Pauses::Switch)))
        return;
    bool ok = true;
    QString lines;
    // Steps through the row receivers, whose channels are printed as 1, 3, 5 and so on, not as
    // rows the way receiverLines() prints them.
    for (int index = 0; index < InputVoltage::Channels; index += 2) {
        const quint8 receiver = InputVoltage::HardwareIdentifiers[index];
        const float negative = Functions::average(swapped.receiverData(receiver));
        const float positive = Functions::average(normal.receiverData(receiver));
        // Both signs are required. Readings of -24000 and 24000 pass, but 24000 twice, as from a
        // receiver that ignores the swap, fails the first condition. NaN fails as well.
        const bool passes = negative <= -PolarityVoltage && positive >= PolarityVoltage;
        ok = ok && passes;
        lines += QStringLiteral("\n%1: %2, %3: %4 %5 (%6), %7 %8 (%9) [%10]")
                     .arg(tr("Channel"))
                     .arg(index + 1)
                     .arg(tr("Input voltage"), number(negative, 3), tr("mV"), tr("negative"), number(positive, 3),
                          tr("mV"), tr("positive"), passes ? m_ok : m_fail);
    }
    m_report.setOk(ok);
    m_report.setText(verdict(ok, lines));
}

void LabThread::systemTransmitterControllerTest(bool positive, quint16 pulse, quint16 pause, quint16 cycles)
{
    // The 0 stands in for the voltage index, which transmitterRun() does not read when the
    // controller drives the output.
    transmitterRun(true, positive, pulse, pause, 0, cycles);
}

void LabThread::systemTransmitterTest(bool positive, quint16 pulse, quint16 pause, quint16 voltageIndex,
                                      quint16 cycles)
{
    transmitterRun(false, positive, pulse, pause, voltageIndex, cycles);
}

void LabThread::transmitterRun(bool controller, bool positive, quint16 pulse, quint16 pause, quint16 voltageIndex,
                               quint16 cycles)
{
    // With the controller, its own reading is the output voltage, so it joins the receivers.
    // Without it the voltage is derived from the index, and the current is all that is measured.
    QSet<quint8> receivers{OutputCurrentIdentifier};
    if (controller)
        receivers.insert(ControllerIdentifier);
    QSet<quint8> answered;
    bool changed = false;
    // The driving module and the receivers that are read have to answer; input voltage receivers
    // may be absent, and those that answer are switched off. With the controller a pause follows
    // only when tcSet() reports a change; without it the voltage is set.
    if (!(hardResponse(MainUnit, controller ? ControllerIdentifier : TransmitterIdentifier)
          && hardResponse(MainUnit, receivers)
          && softResponse(MainUnit, Assistant::inputVoltageReceiversHardwareIdentifiers(), answered)
          && (answered.isEmpty() || rxSet(answered, false)) && rxSet(receivers, true) && setRate(receivers)
          && (controller ? tcSet(true, changed) && (!changed || delay(Pauses::Transmitter)) : tctx(voltageIndex))))
        return;
    // The measurement starts one measurement period before the pulse time is up, so it lies at the
    // end of the pulse: a pulse of 500 with a period of 20 would start it after 480.
    const quint16 onTime = quint16(pulse - quint16(Assistant::measurementPeriod()));
    const quint16 wait = Assistant::measurementTimeout(1);
    // Makes the result independent of the starting direction. Starting negative, readings of -100
    // and 100 become (100 - (-100)) * 0.5 = 100, the same as 100 and -100 give when starting
    // positive.
    const float w = positive ? 1.0f : -1.0f;
    const auto output = [&](bool forward) {
        if (controller)
            return forward ? tcPositive() : tcNegative();
        return forward ? txPositive() : txNegative();
    };
    // && binds more tightly than ?:, so the discharge belongs to the transmitter's branch and the
    // controller gets tcStop() alone.
    const auto stop = [&] { return controller ? tcStop() : txStop() && txDischarge(); };
    const auto half = [&](ReceiversData& first, ReceiversData& second, quint8 receiver) {
        return (w * Functions::average(first.receiverData(receiver)) - w * Functions::average(second.receiverData(receiver)))
            * 0.5f;
    };
    QVector<float> currents;
    QVector<float> powers;
    QVector<float> resistances;
    QVector<float> voltages;
    for (quint16 cycle = 0; cycle < cycles; ++cycle) {
        ReceiversData first(receivers, 1);
        ReceiversData second(receivers, 1);
        // A cycle is one pulse in the chosen direction and one in the other. Each stop() comes
        // after rxGet() has delivered, so the output is still on during the measurement, and the
        // pause runs with the output stopped.
        if (!(output(positive) && delay(onTime) && rxStart(1) && rxGet(first, wait, true) && stop() && delay(pause)
              && output(!positive) && delay(onTime) && rxStart(1) && rxGet(second, wait, true) && stop()
              && delay(pause)))
            return;
        const float current = half(first, second, OutputCurrentIdentifier);
        const float voltage = controller ? half(first, second, ControllerIdentifier)
                                         : Assistant::voltageIndexToVoltage(voltageIndex);
        // Resistance and power are worked out per cycle and averaged later, so the reported values
        // need not equal the quotient or product of the reported average voltage and current.
        currents.append(current);
        voltages.append(voltage);
        resistances.append(voltage / current);
        // Milliamperes times millivolts are microwatts, hence the division by 1000000 in the
        // report: 500 mA at 100000 mV give 50000000, shown as 50.000 W.
        powers.append(current * voltage);
    }
    // The controller is set back before the report is written. If that fails, the error goes out
    // in place of the measured values.
    if (controller && !(tcSet(false, changed) && (!changed || delay(Pauses::Transmitter))))
        return;
    m_report.setText(QStringLiteral("%1: %2 %3\n").arg(tr("Output current"), number(Functions::average(currents), 3), tr("mA"))
                     + QStringLiteral("%1: %2 %3 %4\n")
                           .arg(tr("Output voltage"), number(Functions::average(voltages) / 1000.0f, 3), tr("V"),
                                QStringLiteral("?"))
                     + QStringLiteral("%1: %2 %3\n")
                           .arg(tr("Output power"), number(Functions::average(powers) / 1000000.0f, 3), tr("W"))
                     + QStringLiteral("%1: %2 %3")
                           .arg(tr("Resistance"), number(Functions::average(resistances), 3), tr("Ohm")));
    // No limit is applied to the averages; ok says that all cycles ran.
    m_report.setOk(true);
}
