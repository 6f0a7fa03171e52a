#pragma once
// A test's handle on one simulated module: named faults, reply data, and what the module has taken so far.
// Any thread; every call takes the simulator's lock once. Setters return the handle, so they chain:
//     sim.transmitter().silentFor(1).delay(3);

#include <QByteArray>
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
    SimModule& setFactor(float factor);

    // Counters since the last clear.
    int commands() const;
    int count(quint8 command) const;
    int replies() const;
    int refused() const;

    // What the receiver commands left.
    bool on() const;
    quint8 rate() const;

    quint8 hub() const { return m_hub; }
    quint8 hardwareIdentifier() const { return m_hardwareIdentifier; }

private:
    SimModule& change(const std::function<void(SimModuleState&)>& function);
    SimModuleState state() const;

    SimInstrument* m_instrument;
    quint8 m_hub;
    quint8 m_hardwareIdentifier;
};
