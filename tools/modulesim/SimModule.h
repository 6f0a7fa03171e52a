#pragma once
// A test's handle on one simulated module: named faults, reply data, and what the module has taken so far.
// Any thread; every call takes the simulator's lock once. Setters return the handle, so they chain:
//     sim.transmitter().silentFor(1).delay(3);

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include <functional>

class SimInstrument;
struct SimModuleState;

class SimModule
{
public:
    SimModule(SimInstrument* instrument, quint8 hub, quint8 hardwareIdentifier);

    // Faults; each holds until normal(). A module that is not on the bus starts silent, answer() adds it.
    SimModule& silent();
    SimModule& answer();
    SimModule& silentFor(int commands);
    SimModule& delay(int milliseconds);
    SimModule& wrongLength(int change = 1);
    // Replies carry the command identifier of the command before (the identifier minus one for the first).
    SimModule& wrongIdentifier();
    // Together: both replies in one batch for the test plug-in.
    SimModule& replyTwice(bool together = false);
    SimModule& ignore(quint8 command);
    // Whether TDischarge gets ReTDischarge; by default it does not.
    SimModule& answerDischarge(bool answer = true);
    SimModule& normal();

    // Reply data, as the data bytes after the message code and the command identifier.
    SimModule& setReply(quint8 command, const QByteArray& data);
    SimModule& setFirmware(quint16 version);
    SimModule& setExternalSupplyVoltage(quint16 millivolts);
    SimModule& setInternalSupplyVoltage(quint16 millivolts);
    SimModule& setCircuitBreaker(bool inOrder);
    SimModule& setBatteryCharge(bool charge);
    // The word a read returns: TRead and SMRead its low 16 bits, RRead all 32.
    SimModule& setWord(quint32 word);
    // A receiver's word is its conversion factor, as the bits of the float.
    SimModule& setFactor(float factor);
    // The flag of a setting reply (TSet, TCSet, RRate): whether the module took a new setting.
    SimModule& setChanged(bool changed);

    // A receiver's raw samples, in order and repeated from the first when an acquisition asks for more;
    // without any the simulator's sample source gives them, or they are 0.
    SimModule& setSamples(const QVector<qint32>& raw);
    SimModule& setSample(qint32 raw);
    // Faults of a receiver's samples, like the others until normal(): the sample of that index (from 0)
    // is not sent; more samples than the RStart asked for.
    SimModule& dropSample(int index);
    SimModule& extraSample(int count = 1);

    // Counters since the last clear.
    int commands() const;
    int count(quint8 command) const;
    int replies() const;
    int refused() const;

    // What the receiver commands left.
    bool on() const;
    quint8 rate() const;
    bool swap() const;
    bool off() const;

    quint8 hub() const { return m_hub; }
    quint8 hardwareIdentifier() const { return m_hardwareIdentifier; }

private:
    SimModule& change(const std::function<void(SimModuleState&)>& function);
    SimModuleState state() const;

    SimInstrument* m_instrument;
    quint8 m_hub;
    quint8 m_hardwareIdentifier;
};
