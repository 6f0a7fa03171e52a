#include "procedures/ResistanceThread.h"

#include "hardware/TaskRules.h"

#include "hardware/Assistant.h"
#include "hardware/Functions.h"
#include "hardware/Hardware.h"
#include "hardware/Hubs.h"
#include "hardware/ReceiversData.h"
#include "hardware/ToolBoard.h"
#include "steps/Pauses.h"

#include <cmath>
#include <limits>

namespace {

constexpr quint8 OutputCurrentReceiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;
constexpr quint16 TestIndex = Hardware::Transmitter::Property::MinVoltageIndex;
constexpr quint8 CurrentLine = 0;
constexpr quint16 PulseSamples = 2;
// Where no pair carries current the report holds this, which is how an open contact reads.
constexpr float NoContact = std::numeric_limits<float>::max();

// The end electrodes of a hub take the ends of both relay blocks as partners; their neighbours turn inwards.
constexpr quint8 FirstElectrode = 0;
constexpr quint8 LastElectrode = 49;
constexpr quint8 EndPartners[] = {1, 24, 25, 48};

using Rule = TaskRules::Rule<HubElectrode>;
using TaskRules::arguments;

// The rules look at the hub and electrode position, not at the whole task, so validateTask() hands
// over just that part.
const Rule Rules[] = {
    {[](const HubElectrode&) { return !ToolBoard::on(); }, "ResistanceThread::validateTask, ToolBoard::on()"},
    {[](const HubElectrode& position) { return Assistant::validateHub(position.hub()); },
     "ResistanceThread::validateTask, hub == %1, !Assistant::validateHub(hub)",
     [](const HubElectrode& position) { return arguments(int(position.hub())); }},
    {[](const HubElectrode& position) { return Assistant::validateSwitchRelay(position.electrode()); },
     "ResistanceThread::validateTask, electrode == %1, !Assistant::validateSwitchRelay(electrode)",
     [](const HubElectrode& position) { return arguments(int(position.electrode())); }},
};

} // namespace

ResistanceThread::ResistanceThread(const ResistanceTask& task, QObject* parent)
    : Worker(task, parent)
{
}

// An inner electrode is paired with its two neighbours: 10 gives 9-10 and 10-11. Electrodes 1 and
// 48 do not use the end beside them: 1 gives 1-2 and 1-3, and 48 gives 47-48 and 46-48. Electrode
// 0 gives 0-1, 0-24, 0-25 and 0-48.
ResistanceThread::Pairs ResistanceThread::pairs(quint8 electrode)
{
    Pairs list;
    switch (electrode) {
    case FirstElectrode:
        for (const quint8 partner : EndPartners)
            list.append({FirstElectrode, partner});
        return list;
    case FirstElectrode + 1:
        return {{1, 2}, {1, 3}};
    case LastElectrode - 1:
        return {{47, 48}, {46, 48}};
    case LastElectrode:
        for (const quint8 partner : EndPartners)
            list.append({partner, LastElectrode});
        return list;
    default:
        // The sums are int, and braces refuse to narrow them without the casts. Electrode 0 has
        // its own case, so the subtraction cannot wrap to 255.
        return {{quint8(electrode - 1), electrode}, {electrode, quint8(electrode + 1)}};
    }
}

bool ResistanceThread::validateTask()
{
    return acceptTask(TaskRules::violation(Rules, m_task.hubElectrode()));
}

bool ResistanceThread::procedure()
{
    const quint8 hub = m_task.hubElectrode().hub();
    const Pairs list = pairs(m_task.hubElectrode().electrode());
    const QSet<quint8>& current = Assistant::outputCurrentVoltageReceiversHardwareIdentifiers();
    // The transmitter index is set once, after reset(), and serves all the pairs that follow.
    return makeCheck() && rxSet(Assistant::inputVoltageReceiversHardwareIdentifiers(), false) && rxSet(current, true)
           && setRate(current) && reset() && tctx(TestIndex) && measurePairs(hub, list);
}

bool ResistanceThread::measurePairs(quint8 hub, const Pairs& pairs)
{
    // Starts at the largest float so that the first pair with current replaces it. Readings of
    // 500, 300 and 400 leave 300.
    float resistance = NoContact;
    bool measured = true;
    for (auto pair = pairs.cbegin(); measured && pair != pairs.cend(); ++pair)
        measured = measurePair(hub, *pair, resistance);
    // Also after a failure: only a report without an error goes out.
    m_report.setResistance(resistance);
    return measured;
}

bool ResistanceThread::measurePair(quint8 hub, const QPair<quint8, quint8>& pair, float& resistance)
{
    notePair(hub, pair.first, pair.second, Hubs::instance()->extended());
    ReceiversData positive(OutputCurrentReceiver, PulseSamples);
    ReceiversData negative(OutputCurrentReceiver, PulseSamples);
    if (!(swConfigure(hub, CurrentLine, pair.first) && swConfigure(hub, CurrentLine, pair.second) && swApply(hub)
          && delay(Pauses::Switch) && pulsePair(PulseSamples, positive, negative)
          && swReset(hub) && delay(Pauses::Switch)))
        return false;

    // Half the swing between the two pulses: an offset of the receiver cancels out.
    const float outputCurrent = (Functions::average(positive.receiverData(OutputCurrentReceiver))
                                 - Functions::average(negative.receiverData(OutputCurrentReceiver)))
                                * 0.5f;
    const float outputVoltage = Assistant::voltageIndexToVoltage(TestIndex);
    if (!Assistant::validateOutputCurrentVoltage(outputCurrent, outputVoltage)) {
        m_error = Hardware::ServerSide::Error::TransmitterDoesNotWork()
                  + QStringLiteral("\nResistanceThread::run, outputCurrent == %1, outputVoltage == %2, "
                                   "!Assistant::validateOutputCurrentVoltage(outputCurrent, outputVoltage)")
                        .arg(QString::number(double(outputCurrent), 'f', 3),
                             QString::number(double(outputVoltage), 'f', 1));
        return false;
    }
    // A pair without current is infinitely resistant and never lowers the result.
    const float pairResistance = std::fabs(outputVoltage / outputCurrent);
    if (pairResistance < resistance)
        resistance = pairResistance;
    return true;
}
