/*
 * Measures the resistance between two electrodes in one of two modes, chosen by the task's open
 * flag. Closed mode puts both electrodes on a current line and a voltage line, sends a pulse pair
 * and divides the voltage swing by the current swing. Open mode takes a probe reading against the
 * bridge resistance at the lowest voltage index and reads again at the task's voltage if the path
 * is clearly above the bridge. Steps are chained with &&, so the first failure skips the rest and
 * no resistance is reported.
 */
#include "procedures/HiddenThread.h"

#include "hardware/TaskRules.h"

#include "hardware/Assistant.h"
#include "hardware/Functions.h"
#include "hardware/Hardware.h"
#include "hardware/ReceiversData.h"
#include "hardware/ToolBoard.h"
#include "steps/Pauses.h"

#include <cmath>

namespace {

// Closed mode sets up the whole receiver set but computes from the readings of these two.
constexpr quint8 OutputCurrentReceiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;
constexpr quint8 InputVoltageReceiver = Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers[0];
constexpr quint16 ProbeIndex = Hardware::Transmitter::Property::MinVoltageIndex;
constexpr quint8 CurrentLine = 0;
// Connected in closed mode only; open mode gets by with the current line.
constexpr quint8 VoltageLine = 1;
// Only a path this far above the bridge resistance is measured again at the task's voltage.
constexpr float ProbeMargin = 1.25f;
constexpr float VoltageIndexSteps = float(Hardware::Transmitter::Property::MaxVoltageIndex);

using Rule = TaskRules::Rule<HiddenTask>;
using TaskRules::arguments;

// Each condition states what must hold, and the text beside it tells the violation. Pulse duration
// and target resistance are checked for open mode alone, because closedMode does not read them,
// while the bridge resistance must be positive in both modes.
const Rule Rules[] = {
    {[](const HiddenTask&) { return !ToolBoard::on(); }, "HiddenThread::validateTask, ToolBoard::on()"},
    {[](const HiddenTask& t) { return Assistant::validateSwitchRelay(t.aElectrode()); },
     "HiddenThread::validateTask, aElectrode == %1, !Assistant::validateSwitchRelay(aElectrode)",
     [](const HiddenTask& t) { return arguments(int(t.aElectrode())); }},
    {[](const HiddenTask& t) { return Assistant::validateSwitchRelay(t.bElectrode()); },
     "HiddenThread::validateTask, bElectrode == %1, !Assistant::validateSwitchRelay(bElectrode)",
     [](const HiddenTask& t) { return arguments(int(t.bElectrode())); }},
    {[](const HiddenTask& t) { return t.aElectrode() != t.bElectrode(); },
     "HiddenThread::validateTask, aElectrode == %1, aElectrode == bElectrode",
     [](const HiddenTask& t) { return arguments(int(t.aElectrode())); }},
    {[](const HiddenTask& t) { return !t.open() || t.pulseDuration() >= Hardware::Transmitter::Property::StartTime; },
     "HiddenThread::validateTask, pulseDuration == %1, pulseDuration < Hardware::Transmitter::Property::StartTime",
     [](const HiddenTask& t) { return arguments(int(t.pulseDuration())); }},
    {[](const HiddenTask& t) { return t.samples() != 0 && t.samples() <= Hardware::Receiver::Property::MaxSamples; },
     "HiddenThread::validateTask, samples == %1, samples == 0 || samples > Hardware::Receiver::Property::MaxSamples",
     [](const HiddenTask& t) { return arguments(int(t.samples())); }},
    {[](const HiddenTask& t) {
         // A NaN fails both comparisons, so it is refused along with voltages out of range.
         return t.outputVoltage() > 0.0f && t.outputVoltage() <= Hardware::Transmitter::Limit::MaxVoltage;
     },
     "HiddenThread::validateTask, outputVoltage == %1, "
     "outputVoltage <= 0.0f || outputVoltage > Hardware::Transmitter::Limit::MaxVoltage",
     [](const HiddenTask& t) { return arguments(double(t.outputVoltage())); }},
    {[](const HiddenTask& t) { return t.bridgeResistance() > 0.0f; },
     "HiddenThread::validateTask, bridgeResistance == %1, bridgeResistance <= 0.0f",
     [](const HiddenTask& t) { return arguments(double(t.bridgeResistance())); }},
    {[](const HiddenTask& t) { return !t.open() || t.targetResistance() > 0.0f; },
     "HiddenThread::validateTask, targetResistance == %1, targetResistance <= 0.0f",
     [](const HiddenTask& t) { return arguments(double(t.targetResistance())); }},
};

} // namespace

HiddenThread::HiddenThread(const HiddenTask& task, QObject* parent)
    : Worker(task, parent)
{
}

quint16 HiddenThread::voltageIndex(float outputVoltage)
{
    // A straight line through zero: MaxVoltage gives MaxVoltageIndex and half of it gives half the
    // index, to the nearest step. The cast to quint16 relies on the range that Rules enforces.
    return quint16(qRound(outputVoltage * VoltageIndexSteps / Hardware::Transmitter::Limit::MaxVoltage));
}

// Goes to the switch calls only; the receiver and transmitter steps here are called without a hub.
quint8 HiddenThread::switchHub() const
{
    return m_task.plus() ? 1 : 0;
}

bool HiddenThread::validateTask()
{
    return acceptTask(TaskRules::violation(Rules, m_task));
}

bool HiddenThread::procedure()
{
    return m_task.open() ? openMode() : closedMode();
}

bool HiddenThread::switchElectrodes(quint8 line)
{
    // Closed mode calls this once per line before a single swApply, so both electrodes end up on
    // both lines.
    return swConfigure(switchHub(), line, m_task.aElectrode()) && swConfigure(switchHub(), line, m_task.bElectrode());
}

bool HiddenThread::closedMode()
{
    const QSet<quint8>& receivers = Assistant::receiversHardwareIdentifiers();
    const quint16 samples = m_task.samples();
    ReceiversData positive(receivers, samples);
    ReceiversData negative(receivers, samples);
    // The order matters: receivers, rate and transmitter voltage are set and the switches applied
    // and settled before the pulse pair. The readings are used only after the closing reset and
    // its pause have succeeded too.
    if (!(response() && reset() && delay(Pauses::Switch) && rxSet(receivers, true) && setRate(receivers)
          && tctx(voltageIndex(m_task.outputVoltage())) && switchElectrodes(CurrentLine) && switchElectrodes(VoltageLine)
          && swApply(switchHub()) && delay(Pauses::Switch) && pulsePair(samples, positive, negative) && reset()
          && delay(Pauses::Switch)))
        return false;

    const auto swing = [&](quint8 receiver) {
        // Half the distance between the two pulse averages, which cancels a constant offset:
        // averages of 102 and -98 give 200 * 0.5 = 100. The sign is dropped, so the polarity of
        // the wiring does not matter.
        return std::fabs(Functions::average(positive.receiverData(receiver))
                         - Functions::average(negative.receiverData(receiver)))
               * 0.5f;
    };
    const float inputVoltage = swing(InputVoltageReceiver);
    const float outputCurrent = swing(OutputCurrentReceiver);
    // Without a change of current there is no resistance to tell, and the transmitter has not driven any.
    if (!(outputCurrent > 0.0f)) {
        // The swing cannot be negative, so this is reached at zero or at NaN; the negated
        // comparison is what lets NaN in here.
        m_error = Hardware::ServerSide::Error::TransmitterDoesNotWork()
                  + QStringLiteral("\nHiddenThread::run, outputCurrent == %1, inputVoltage == %2, outputCurrent <= 0.0f")
                        .arg(QString::number(double(outputCurrent), 'f', 3),
                             QString::number(double(inputVoltage), 'f', 3));
        return false;
    }
    m_report.setResistance(inputVoltage / outputCurrent);
    return true;
}

bool HiddenThread::openMode()
{
    const QSet<quint8>& current = Assistant::outputCurrentVoltageReceiversHardwareIdentifiers();
    const quint16 samples = m_task.samples();
    const float bridge = m_task.bridgeResistance();
    float resistance = 0.0f;
    // Target 0 and duration 0: the probe is one reading.
    if (!(response() && reset() && delay(Pauses::Switch)
          && rxSet(Assistant::inputVoltageReceiversHardwareIdentifiers(), false) && rxSet(current, true)
          && setRate(current)
          && switchElectrodes(CurrentLine) && swApply(switchHub()) && delay(Pauses::Switch)
          && openCycle(ProbeIndex, samples, bridge, 0.0f, 0, resistance)))
        return false;
    // With a bridge of 1000 the limit is 1250: a probe result of 1200 is reported as it is, one of
    // 1300 leads to a second cycle. That cycle works on the same variable, and it is the one place
    // where the task's voltage, target resistance and pulse duration come into play.
    if (resistance > ProbeMargin * bridge
        && !openCycle(voltageIndex(m_task.outputVoltage()), samples, bridge, m_task.targetResistance(),
                      m_task.pulseDuration(), resistance))
        return false;
    // The resistance reaches the report only after the switches have been reset and had their
    // pause.
    if (!(swReset(switchHub()) && delay(Pauses::Switch)))
        return false;
    m_report.setResistance(resistance);
    return true;
}

// The parameter voltageIndex hides the static method of that name inside this body, so callers
// convert the voltage before they call.
bool HiddenThread::openCycle(quint16 voltageIndex, quint16 samples, float bridgeResistance, float targetResistance,
                             quint16 duration, float& resistance)
{
    return repeatedReading(voltageIndex, samples, bridgeResistance, targetResistance, duration, resistance);
}
