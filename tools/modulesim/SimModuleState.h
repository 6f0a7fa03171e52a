#pragma once
// What one simulated module is: its faults, the data of its replies, the state the commands leave and its
// counters. A plain record; only touched under the lock of the SimInstrument that owns it.

#include "SimCodes.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QVector>

struct SimModuleState
{
    SimModuleState() = default;
    SimModuleState(quint8 hub, quint8 hardwareIdentifier, bool answering);

    // The reply data every module of this kind starts with.
    static QHash<quint8, QByteArray> defaultReplyData(SimCodes::Kind kind);

    quint8 hub = 0;
    quint8 hardwareIdentifier = 0;
    SimCodes::Kind kind = SimCodes::Kind::General;

    // Faults
    bool answering = true;    // false: silent, or no such module
    int silentFor = 0;        // commands still to leave unanswered
    int delay = 0;            // milliseconds before each reply
    int lengthChange = 0;     // data bytes added to (or, negative, cut from) each reply
    bool wrongIdentifier = false;
    bool twice = false;
    bool twiceTogether = false;
    bool answerDischarge = false;
    QSet<quint8> ignored;     // commands that get no reply

    // Reply data by command code
    QHash<quint8, QByteArray> replyData;

    // What the commands left
    int lastIdentifier = -1;  // command identifier of the last command taken
    bool on = false;          // RSet
    quint8 rate = 0;          // RRate
    bool swap = false;        // RSwap
    bool off = false;         // ROff
    quint16 voltageIndex = 0; // TSet
    int output = 0;           // TAB 1, TBA 2, TStop 0 (SimSetup::Output)
    QMap<quint8, QSet<quint8>> configured; // SCfg: relays by line, until SReset
    QSet<quint8> configuredOff;            // SOff: lines, until SReset
    QMap<quint8, QSet<quint8>> applied;    // what the last SApply took over
    QSet<quint8> appliedOff;

    // Samples of a receiver: raw values in order, repeated from the first when an acquisition asks for
    // more; none: the simulator's sample source, or 0.
    QVector<qint32> samples;
    // Faults of the samples
    QSet<int> droppedSamples; // indexes that are not sent
    int extraSamples = 0;     // sent after the count asked for

    // Counters
    int commands = 0;         // commands taken (well-formed and of this module's kind)
    int replies = 0;
    int refused = 0;          // frames to this module that it did not understand
    QHash<quint8, int> counts;
};
