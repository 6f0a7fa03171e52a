#include "procedures/SettingsThread.h"

#include "hardware/Hardware.h"
#include "hardware/Settings.h"
#include "hardware/TaskRules.h"
#include "hardware/ToolBoard.h"

#include <limits>

namespace {

// The survey drives maximumStackings + 2 half-cycles, and its report counts them in one byte.
constexpr quint8 MaxStackings = std::numeric_limits<quint8>::max() - 2;

using Rule = TaskRules::Rule<SettingsTask>;
using TaskRules::arguments;

// Each predicate states what a valid task satisfies, so a NaN, for which every ordered comparison
// is false, breaks the float rows instead of slipping through. A row without an arguments function
// has no placeholder in its text. With minimumStackings 5 and maximumStackings 3, the row that
// compares them reports 5 for %1 and 3 for %2.
const Rule Rules[] = {
    {[](const SettingsTask&) { return !ToolBoard::on(); }, "SettingsThread::validateTask, ToolBoard::on()"},
    {[](const SettingsTask& task) { return task.coefficientOfVariation() > 0.0f; },
     "SettingsThread::validateTask, coefficientOfVariation == %1, coefficientOfVariation <= 0.0f",
     [](const SettingsTask& task) { return arguments(double(task.coefficientOfVariation())); }},
    {[](const SettingsTask& task) {
         // Zero is refused, while the limit itself is still accepted.
         return task.maximumOutputPower() > 0.0f
                && task.maximumOutputPower() <= Hardware::Transmitter::Limit::MaxPower;
     },
     "SettingsThread::validateTask, maximumOutputPower == %1, maximumOutputPower <= 0.0f || "
     "maximumOutputPower > Hardware::Transmitter::Limit::MaxPower",
     [](const SettingsTask& task) { return arguments(double(task.maximumOutputPower())); }},
    {[](const SettingsTask& task) { return task.maximumStackings() != 0; },
     "SettingsThread::validateTask, 0 == maximumStackings"},
    {[](const SettingsTask& task) { return task.maximumStackings() <= MaxStackings; },
     "SettingsThread::validateTask, maximumStackings == %1, maximumStackings > MaxStackings",
     [](const SettingsTask& task) { return arguments(uint(task.maximumStackings())); }},
    {[](const SettingsTask& task) { return task.minimumStackings() != 0; },
     "SettingsThread::validateTask, 0 == minimumStackings"},
    {[](const SettingsTask& task) { return task.minimumStackings() <= task.maximumStackings(); },
     "SettingsThread::validateTask, minimumStackings == %1, maximumStackings == %2, "
     "minimumStackings > maximumStackings",
     [](const SettingsTask& task) {
         // The order here decides which value fills %1 and which %2, so it must follow the text
         // above.
         return arguments(uint(task.minimumStackings()), uint(task.maximumStackings()));
     }},
    {[](const SettingsTask& task) {
         return task.outputVoltage() > 0.0f && task.outputVoltage() <= Hardware::Transmitter::Limit::MaxVoltage;
     },
     "SettingsThread::validateTask, outputVoltage == %1, outputVoltage <= 0.0f || "
     "outputVoltage > Hardware::Transmitter::Limit::MaxVoltage",
     [](const SettingsTask& task) { return arguments(double(task.outputVoltage())); }},
    {[](const SettingsTask& task) { return task.pauseDelay() >= Hardware::Transmitter::Property::MinPause; },
     "SettingsThread::validateTask, pauseDelay == %1, pauseDelay < Hardware::Transmitter::Property::MinPause",
     [](const SettingsTask& task) { return arguments(uint(task.pauseDelay())); }},
    {[](const SettingsTask& task) { return task.pauseSamples() <= Hardware::Receiver::Property::MaxSamples; },
     "SettingsThread::validateTask, pauseSamples == %1, pauseSamples > Hardware::Receiver::Property::MaxSamples",
     [](const SettingsTask& task) { return arguments(uint(task.pauseSamples())); }},
    {[](const SettingsTask& task) { return task.pulseDelay() >= Hardware::Transmitter::Property::StartTime; },
     "SettingsThread::validateTask, pulseDelay == %1, pulseDelay < Hardware::Transmitter::Property::StartTime",
     [](const SettingsTask& task) { return arguments(uint(task.pulseDelay())); }},
    {[](const SettingsTask& task) {
         // Zero is refused here, whereas the pauseSamples row sets only an upper bound: a task may
         // ask for no pause samples, but not for no pulse samples.
         return task.pulseSamples() != 0 && task.pulseSamples() <= Hardware::Receiver::Property::MaxSamples;
     },
     "SettingsThread::validateTask, pulseSamples == %1, 0 == pulseSamples || "
     "pulseSamples > Hardware::Receiver::Property::MaxSamples",
     [](const SettingsTask& task) { return arguments(uint(task.pulseSamples())); }},
    {[](const SettingsTask& task) {
         return task.selfPotentialSamples() != 0
                && task.selfPotentialSamples() <= Hardware::Receiver::Property::MaxSamples;
     },
     "SettingsThread::validateTask, selfPotentialSamples == %1, 0 == selfPotentialSamples || "
     "selfPotentialSamples > Hardware::Receiver::Property::MaxSamples",
     [](const SettingsTask& task) { return arguments(uint(task.selfPotentialSamples())); }},
    {[](const SettingsTask& task) {
         // Broken only when tempest is requested and the controller does not offer it; a task with
         // tempest off passes whatever the hardware.
         return !(task.tempest() && !Hardware::TransmitterController::Property::Available);
     },
     "SettingsThread::validateTask, tempest && !Hardware::TransmitterController::Property::Available"},
};

} // namespace

SettingsThread::SettingsThread(const SettingsTask& task, QObject* parent)
    : Worker(task, parent)
{
}

bool SettingsThread::validateTask()
{
    return acceptTask(TaskRules::violation(Rules, m_task));
}

bool SettingsThread::procedure()
{
    // Validation has passed every value, so all twelve are stored together.
    Settings* const settings = Settings::instance();
    // From here on nothing is checked; a new setting needs its row in Rules as well as its setter
    // call here.
    settings->setCoefficientOfVariation(m_task.coefficientOfVariation());
    settings->setMaximumOutputPower(m_task.maximumOutputPower());
    settings->setMaximumStackings(m_task.maximumStackings());
    settings->setMinimumStackings(m_task.minimumStackings());
    settings->setOutputVoltage(m_task.outputVoltage());
    settings->setPauseDelay(m_task.pauseDelay());
    settings->setPauseSamples(m_task.pauseSamples());
    settings->setPulseDelay(m_task.pulseDelay());
    settings->setPulseSamples(m_task.pulseSamples());
    // SpThread::makeSp reads this value back from Settings when it starts an acquisition.
    settings->setSelfPotentialSamples(m_task.selfPotentialSamples());
    // The one setting without a row in Rules, so whatever the task holds is stored.
    settings->setSixtySamplesPerSecond(m_task.sixtySamplesPerSecond());
    settings->setTempest(m_task.tempest());
    // No setter reports a result, so a task that got this far succeeds.
    return true;
}
