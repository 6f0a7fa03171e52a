#pragma once
// The base of every worker: the frame of its run(), its two result signals, the task check it implements,
// the process-wide command identifier counter, one member function per module operation and the common
// steps of the procedures. Everything but construction runs on the worker's own thread.

#include "hardware/Thread.h"
#include "records/HubElectrode.h"

#include <QMap>
#include <QPair>
#include <QSet>

class Report;
class ReceiversData;

class UsualThread : public Thread
{
    Q_OBJECT

public:
    explicit UsualThread(QObject* parent = nullptr);

signals:
    // The report is the worker's own member and lives as long as the worker.
    void s_report(Report* report);
    void s_error(const QString& error);

protected:
    using ChannelsElectrodes = QMap<quint8, QPair<HubElectrode, HubElectrode>>;

    // The frame shared by every worker: a 5 ms start, the note and error reset, the two-hub rule, the
    // task check, the procedure and the outcome signal, which rests on the error text alone.
    void run() final;

    // Checks the task copy; on failure sets the "Invalid task" error text and returns false.
    virtual bool validateTask() = 0;
    // The worker's own chain of steps; the first false ends it.
    virtual bool procedure() = 0;
    virtual Report& report() = 0;
    // Only the transmitter exercises keep the note of the task before.
    virtual bool clearsNote() const { return true; }
    // True for a task whose plus flag asks for two hubs while it runs.
    virtual bool plus() const { return false; }

    // Sleeps and returns true, so that a wait can stand in a chain of steps.
    static bool delay(quint16 ms);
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

    // Common steps of the procedures; their diagnostics name the worker's class.
    bool checkHead();
    bool checkHub(quint8 hub);
    bool checkHubs();
    bool makeCheck();
    bool apply();
    bool reset();
    bool makeInitAll();
    // Every module of every hub must answer a ping.
    bool response();
    // The transmitter set of every procedure that lets it settle: txSet, then 10 ms when the transmitter reports
    // a change.
    bool tctx(quint16 voltageIndex);
    // The receivers to the rate of the settings, then 100 ms to settle when any of them reports a change.
    bool setRate(const QSet<quint8>& receivers);
    // The input-voltage receivers that read the channels; channels beyond the receivers have none.
    static QSet<quint8> channelsReceivers(const ChannelsElectrodes& channelsElectrodes);
    // Puts the validated channels onto the switch lines: line 0 is left to the current electrodes.
    bool switchChannels(const ChannelsElectrodes& channelsElectrodes);
    // One positive pulse at the index, read on the output-current receiver again and again until the
    // resistance reaches the target or the duration (ms, from the call on) has passed. The receiver reads
    // the voltage across the reference resistance; the last reading is left in resistance.
    bool repeatedReading(quint16 voltageIndex, quint16 samples, float referenceResistance, float targetResistance,
                         quint16 duration, float& resistance);
    // One test pulse either way after the transmitter's start time, its samples converted into reading.
    bool pulse(bool positive, quint16 samples, ReceiversData& reading);
    // A positive, then a negative test pulse of as many samples.
    bool pulsePair(quint16 samples, ReceiversData& positive, ReceiversData& negative);
    // Names the relay pair about to be energised in the note, which ends the failure texts the main thread
    // composes meanwhile: "A - B: " and the two positions.
    static void notePair(quint8 hub, quint8 a, quint8 b, bool extended);
    // The end of every pulse: the transmitter stopped and discharged.
    bool stopPulse();

    // The worker's class name, for its diagnostics.
    QString className() const;
    // For validateTask(): true for a null diagnostic, else false with the "Invalid task" error text that
    // carries it.
    bool acceptTask(const QString& diagnostic);

private:
    // One command of the operations with a fresh command identifier, then the wait for its reply, if it
    // has one, the reply's data going into reply. With answered the wait is soft: a missed reply keeps the
    // error text and the result is that of the send.
    // The command identifier it drew goes into commandIdentifier.
    bool exchange(quint8 hub, quint8 hardwareIdentifier, quint8 command, const QByteArray& data,
                  QByteArray* reply = nullptr, bool* answered = nullptr, quint8* commandIdentifier = nullptr);
};
