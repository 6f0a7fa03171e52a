/*
 * Turns each call on a module handle into an access to the state record that the instrument keeps
 * for that hub and hardware identifier. Setters pass a small function to change(), which hands it
 * to the instrument to run on the record; getters read one field of what state() returns. The
 * handle holds no module state itself, so handles with the same hub and identifier act on the same
 * module, and the instrument must outlive them.
 */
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
    // Independent of the answering flag: answer() does not end this count, normal() does.
    return change([commands](SimModuleState& module) { module.silentFor = commands; });
}

SimModule& SimModule::delay(int milliseconds)
{
    return change([milliseconds](SimModuleState& module) { module.delay = milliseconds; });
}

SimModule& SimModule::wrongLength(int change)
{
    // The parameter hides the method of the same name, hence this->.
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
    // Commands add up over calls; normal() empties the set.
    return change([command](SimModuleState& module) { module.ignored.insert(command); });
}

SimModule& SimModule::answerDischarge(bool answer)
{
    return change([answer](SimModuleState& module) { module.answerDischarge = answer; });
}

SimModule& SimModule::normal()
{
    // Clears the faults only: reply data, given samples, counters and the state left by commands
    // stay. A module that started silent answers afterwards.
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
        module.droppedSamples.clear();
        module.extraSamples = 0;
    });
}

SimModule& SimModule::setReply(quint8 command, const QByteArray& data)
{
    // Replaces all data for that command whatever the module's kind; normal() does not bring the
    // default back.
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

SimModule& SimModule::setWord(quint32 word)
{
    using namespace SimCodes;
    // The kind picks the read command that gets the word; other kinds keep their data. With
    // 0x12345678 a transmitter gets 0x5678, a receiver all of it.
    return change([word](SimModuleState& module) {
        if (module.kind == Kind::Transmitter)
            module.replyData.insert(Command::TRead, word16(quint16(word)));
        else if (module.kind == Kind::SupplyManager)
            module.replyData.insert(Command::SMRead, word16(quint16(word)));
        else if (module.kind == Kind::Receiver)
            module.replyData.insert(Command::RRead, word32(word));
    });
}

SimModule& SimModule::setFactor(float factor)
{
    // Shares the RRead entry with setWord(), so for a receiver the later call wins.
    return setReply(SimCodes::Command::RRead, SimCodes::floatWord(factor));
}

SimModule& SimModule::setChanged(bool changed)
{
    using namespace SimCodes;
    const QByteArray flag(1, changed ? '\1' : '\0');
    // Kinds without a branch here are left unchanged.
    return change([flag](SimModuleState& module) {
        if (module.kind == Kind::Transmitter)
            module.replyData.insert(Command::TSet, flag);
        else if (module.kind == Kind::TransmitterController)
            module.replyData.insert(Command::TCSet, flag);
        else if (module.kind == Kind::Receiver)
            module.replyData.insert(Command::RRate, flag);
    });
}

SimModule& SimModule::setSamples(const QVector<qint32>& raw)
{
    return change([raw](SimModuleState& module) { module.samples = raw; });
}

SimModule& SimModule::setSample(qint32 raw)
{
    // A list of one makes each sample of an acquisition repeat this value.
    return setSamples({raw});
}

SimModule& SimModule::dropSample(int index)
{
    return change([index](SimModuleState& module) { module.droppedSamples.insert(index); });
}

SimModule& SimModule::extraSample(int count)
{
    // Replaces an earlier count, whereas dropSample() collects indexes; a negative count becomes
    // 0.
    return change([count](SimModuleState& module) { module.extraSamples = qMax(0, count); });
}

int SimModule::commands() const
{
    // Each getter fetches the state anew, so two calls in a row may show different moments.
    return state().commands;
}

int SimModule::count(quint8 command) const
{
    // A command without an entry reads 0.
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

bool SimModule::swap() const
{
    return state().swap;
}

bool SimModule::off() const
{
    return state().off;
}
