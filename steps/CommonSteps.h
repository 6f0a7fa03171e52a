#pragma once
// The common steps of the procedures, on a floor of their own between the module operations and the
// workers of procedures/ and labstand/: the checks of the supply, the switching of channels, the pulses
// and their readings. Their diagnostics name the worker's class. Everything runs on the worker's own thread.

#include "hardware/ModuleThread.h"
#include "records/HubElectrode.h"

#include <QMap>
#include <QPair>
#include <QSet>

class ReceiversData;

class CommonSteps : public ModuleThread
{
public:
    using ModuleThread::ModuleThread;

protected:
    using ChannelsElectrodes = QMap<quint8, QPair<HubElectrode, HubElectrode>>;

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
};
