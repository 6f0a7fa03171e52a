#pragma once
// The module operations of a worker: one member function per command of the model (each but the receivers'
// broadcasts an exchange of the command table), their set forms and the sample intake; and the process-wide
// command identifier counter. Everything runs on the worker's own thread.

#include "hardware/UsualThread.h"

#include <QSet>

class ReceiversData;

class ModuleThread : public UsualThread
{
public:
    using UsualThread::UsualThread;

protected:
    // 1, 2, ..., 254, 0, 1, ...: 255 is left to the recovery thread. Shared by every worker of the process.
    quint8 newCommandIdentifier() const;

    // Single-module operations.
    bool hardResponse(quint8 hub, quint8 hardwareIdentifier);
    bool softResponse(quint8 hub, quint8 hardwareIdentifier, bool& answered);
    bool info(quint8 hub, quint8 hardwareIdentifier, quint16& firmware);
    bool smCharge(quint8 hub, bool on);
    bool smReset(quint8 hub);
    bool smSupplyVoltage(quint8 hub, float& externalSupplyVoltage, float& internalSupplyVoltage, bool& circuitBreaker,
                         bool& batteryCharge);
    bool smRead(quint8 hub, bool internal, quint16& value);
    bool smWrite(quint8 hub, bool internal, quint16 value);
    bool txSet(quint16 voltageIndex, bool& changed);
    bool txPositive();
    bool txNegative();
    bool txDischarge();
    bool txStop();
    bool txRead(quint16& value);
    bool txWrite(quint16 value);
    bool tcSet(bool on, bool& changed);
    bool tcPositive();
    bool tcNegative();
    bool tcStop();
    bool swConfigure(quint8 hub, quint8 hardwareIdentifier, quint8 line, quint8 relay);
    bool swOff(quint8 hub, quint8 hardwareIdentifier, quint8 line);
    bool swAMOff(quint8 hub, quint8 line);
    bool swBNOff(quint8 hub, quint8 line);
    bool swApply(quint8 hub, quint8 hardwareIdentifier);
    bool swReset(quint8 hub, quint8 hardwareIdentifier);
    bool rxRate(quint8 hardwareIdentifier, bool sixtySamplesPerSecond, bool& changed);
    bool rxRate500(quint8 hardwareIdentifier, bool& changed);
    bool rxSwap(quint8 hardwareIdentifier, bool swap);
    bool rxOff(quint8 hardwareIdentifier, bool off);
    // ROff (off: 0) to a receiver whether or not the receivers are known to take it, with the soft wait: a receiver
    // that does not know the command leaves it unanswered.
    bool rxProbeOff(quint8 hardwareIdentifier, bool& answered);
    bool rxSet(quint8 hardwareIdentifier, bool on);
    bool rxStart(quint16 samples);
    bool rxStop();
    bool rxRead(quint8 hardwareIdentifier, quint32& value);
    bool rxWrite(quint8 hardwareIdentifier, quint32 value);
    // A receiver of the main unit that answers a ping gives its own conversion factor as the bits of a float;
    // false for a silent receiver and for a factor that is no finite number other than zero.
    bool readReceiverFactor(quint8 hardwareIdentifier, float& factor);

    // Set forms.
    bool hardResponse(quint8 hub, const QSet<quint8>& hardwareIdentifiers);
    bool softResponse(quint8 hub, const QSet<quint8>& hardwareIdentifiers, QSet<quint8>& answered);
    bool swConfigure(quint8 hub, quint8 line, quint8 relay);
    bool swApply(quint8 hub);
    bool swReset(quint8 hub);
    bool rxSet(const QSet<quint8>& hardwareIdentifiers, bool on);
    bool rxRate(const QSet<quint8>& hardwareIdentifiers, bool sixtySamplesPerSecond, bool& changed);
    bool rxSwap(const QSet<quint8>& hardwareIdentifiers, bool swap);

    // Samples.
    bool rxConvert(quint8 hardwareIdentifier, int raw, float& value);
    // One batch of received frames into the acquisition: anything but a sample of a receiver is skipped.
    // False, with the error text set, when a sample cannot be converted.
    bool rxTake(const QList<QCanBusFrame>& frames, ReceiversData& receiversData, bool convert);
    bool rxGet(ReceiversData& receiversData, quint16 t, bool convert);

private:
    // One command of the operations with a fresh command identifier, then the wait for its reply, if it
    // has one, the reply's data going into reply. With answered the wait is soft: a missed reply keeps the
    // error text and the result is that of the send.
    // The command identifier it drew goes into commandIdentifier.
    bool exchange(quint8 hub, quint8 hardwareIdentifier, quint8 command, const QByteArray& data,
                  QByteArray* reply = nullptr, bool* answered = nullptr, quint8* commandIdentifier = nullptr);
};
