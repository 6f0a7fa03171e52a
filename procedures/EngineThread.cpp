#include "procedures/EngineThread.h"

#include "hardware/Assistant.h"
#include "hardware/Factors.h"
#include "hardware/Hardware.h"
#include "hardware/TaskRules.h"

namespace {

using Exercise = EngineTask::Exercise;
using Rule = TaskRules::Rule<EngineTask>;

// Pauses of the exercises, in ms.
constexpr quint16 PulseHold = 11000;
constexpr quint16 StopPause = 100;
constexpr quint16 TogglePause = 200;
// The toggle goes from the lowest index to the highest, below the lowest that a measurement may use.
constexpr quint16 ToggleLow = 0;

bool pulse(const EngineTask& task)
{
    return task.ex() == Exercise::TxPositive || task.ex() == Exercise::TxNegative;
}

// Relies on the order of the enumeration: RxInitialize first, TxToggle last. An exercise added
// between them passes here but still needs its case in procedure(), where the default fails.
bool known(const EngineTask& task)
{
    return task.ex() >= Exercise::RxInitialize && task.ex() <= Exercise::TxToggle;
}

// The index rule binds the two pulses alone; the other exercises pass with whatever index the task
// holds.
const Rule Rules[] = {
    {known, "EngineThread::validateTask, ex == %1",
     [](const EngineTask& task) { return TaskRules::arguments(int(task.ex())); }},
    {[](const EngineTask& task) { return !pulse(task) || Assistant::validateVoltageIndex(task.voltageIndex()); },
     "EngineThread::validateTask, ex == %1, voltageIndex == %2, !Assistant::validateVoltageIndex(voltageIndex)",
     [](const EngineTask& task) { return TaskRules::arguments(int(task.ex()), task.voltageIndex()); }},
};

} // namespace

EngineThread::EngineThread(const EngineTask& task, QObject* parent)
    : Worker(task, parent)
{
}

bool EngineThread::validateTask()
{
    return acceptTask(TaskRules::violation(Rules, m_task));
}

bool EngineThread::procedure()
{
    switch (m_task.ex()) {
    case Exercise::RxInitialize:
        return makeRxInitialize();
    case Exercise::TxPositive:
        return makeTxPositive(m_task.voltageIndex());
    case Exercise::TxNegative:
        return makeTxNegative(m_task.voltageIndex());
    case Exercise::TxStop:
        return makeTxStop();
    case Exercise::TxToggle:
        return makeTxToggle();
    default:
        return false;
    }
}

bool EngineThread::clearsNote() const
{
    return false;
}

bool EngineThread::makeRxInitialize()
{
    // Unlike the initialisation: earlier factors stay for the receivers that give none, and the data card
    // is left alone. A failed read leaves its text and the others are still read.
    for (const quint8 receiver : Assistant::receiversHardwareIdentifiers()) {
        float factor = 0.0f;
        if (readReceiverFactor(receiver, factor))
            Factors::instance()->addHardwareIdentifierFactor(receiver, factor);
    }
    // A failed read does not end the loop, so the collected text decides: one failing receiver
    // fails the exercise, though the factors of the others are already stored.
    return m_error.isEmpty();
}

bool EngineThread::makeTxPositive(quint16 voltageIndex)
{
    // An earlier exercise may have left its pulse on, so that is stopped before the index changes.
    return stopPulse() && tctx(voltageIndex) && txPositive() && delay(PulseHold);
}

bool EngineThread::makeTxNegative(quint16 voltageIndex)
{
    return stopPulse() && tctx(voltageIndex) && txNegative() && delay(PulseHold);
}

bool EngineThread::makeTxStop()
{
    return txStop() && txDischarge() && delay(StopPause);
}

bool EngineThread::makeTxToggle()
{
    // Filled by txSet but not consulted: the pause follows whether or not the index changed.
    bool changed = false;
    return txSet(ToggleLow, changed) && delay(TogglePause)
           && txSet(Hardware::Transmitter::Property::MaxVoltageIndex, changed) && delay(TogglePause);
}
