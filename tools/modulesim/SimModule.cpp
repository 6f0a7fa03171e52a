#include "SimModule.h"

#include "SimInstrument.h"

SimModule::SimModule(SimInstrument* instrument, quint8 hub, quint8 hardwareIdentifier)
    : m_instrument(instrument)
    , m_hub(hub)
    , m_hardwareIdentifier(hardwareIdentifier)
{
}

SimModule& SimModule::change(const std::function<void(SimModuleState&)>& function)
{
    m_instrument->change(m_hub, m_hardwareIdentifier, function);
    return *this;
}

SimModuleState SimModule::state() const
{
    return m_instrument->state(m_hub, m_hardwareIdentifier);
}

SimModule& SimModule::silent()
{
    return change([](SimModuleState& module) { module.answering = false; });
}

SimModule& SimModule::answer()
{
    return change([](SimModuleState& module) { module.answering = true; });
}

SimModule& SimModule::silentFor(int commands)
{
    return change([commands](SimModuleState& module) { module.silentFor = commands; });
}

SimModule& SimModule::delay(int milliseconds)
{
    return change([milliseconds](SimModuleState& module) { module.delay = milliseconds; });
}

SimModule& SimModule::wrongLength(int change)
{
    return this->change([change](SimModuleState& module) { module.lengthChange = change; });
}

SimModule& SimModule::wrongIdentifier()
{
    return change([](SimModuleState& module) { module.wrongIdentifier = true; });
}

SimModule& SimModule::replyTwice(bool together)
{
    return change([together](SimModuleState& module) {
        module.twice = true;
        module.twiceTogether = together;
    });
}

SimModule& SimModule::ignore(quint8 command)
{
    return change([command](SimModuleState& module) { module.ignored.insert(command); });
}

SimModule& SimModule::answerDischarge(bool answer)
{
    return change([answer](SimModuleState& module) { module.answerDischarge = answer; });
}

SimModule& SimModule::normal()
{
    return change([](SimModuleState& module) {
        module.answering = true;
        module.silentFor = 0;
        module.delay = 0;
        module.lengthChange = 0;
        module.wrongIdentifier = false;
        module.twice = false;
        module.twiceTogether = false;
        module.answerDischarge = false;
        module.ignored.clear();
    });
}

SimModule& SimModule::setReply(quint8 command, const QByteArray& data)
{
    return change([command, data](SimModuleState& module) { module.replyData.insert(command, data); });
}

SimModule& SimModule::setFirmware(quint16 version)
{
    return setReply(SimCodes::Command::Firmware, SimCodes::word16(version));
}

SimModule& SimModule::setExternalSupplyVoltage(quint16 millivolts)
{
    return setReply(SimCodes::Command::SMExt, SimCodes::word16(millivolts));
}

SimModule& SimModule::setInternalSupplyVoltage(quint16 millivolts)
{
    return setReply(SimCodes::Command::SMInt, SimCodes::word16(millivolts));
}

SimModule& SimModule::setCircuitBreaker(bool inOrder)
{
    return setReply(SimCodes::Command::SMFuse, QByteArray(1, inOrder ? '\1' : '\0'));
}

SimModule& SimModule::setBatteryCharge(bool charge)
{
    return setReply(SimCodes::Command::SMGetC, QByteArray(1, charge ? '\1' : '\0'));
}

SimModule& SimModule::setFactor(float factor)
{
    return setReply(SimCodes::Command::RRead, SimCodes::floatWord(factor));
}

int SimModule::commands() const
{
    return state().commands;
}

int SimModule::count(quint8 command) const
{
    return state().counts.value(command);
}

int SimModule::replies() const
{
    return state().replies;
}

int SimModule::refused() const
{
    return state().refused;
}

bool SimModule::on() const
{
    return state().on;
}

quint8 SimModule::rate() const
{
    return state().rate;
}
