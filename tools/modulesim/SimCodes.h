#pragma once
// The module protocol as the simulated modules understand it: addresses, codes and the exchange table.
// Written independently of the server's own constants, so that tests cross-check both. Any thread.

#include <QByteArray>
#include <QList>
#include <QVector>
#include <QtGlobal>

namespace SimCodes {

namespace Identifier {
constexpr quint8 SupplyManager = 0;
constexpr quint8 Transmitter = 1;
constexpr quint8 SwitchBlock0 = 2;
constexpr quint8 SwitchBlock1 = 3;
constexpr quint8 OutputCurrentReceiver = 4;
constexpr quint8 FirstInputVoltageReceiver = 5;
constexpr quint8 LastInputVoltageReceiver = 15;
constexpr quint8 ControllerBoard = 50;
constexpr quint8 TransmitterController = 239; // on hub 0
constexpr quint8 LHTransceiver = 239;         // on every further hub
constexpr quint8 Broadcast = 255;
} // namespace Identifier

namespace Command {
constexpr quint8 Ping = 0;
constexpr quint8 Firmware = 1;
constexpr quint8 SMExt = 16;
constexpr quint8 SMInt = 17;
constexpr quint8 SMReset = 18;
constexpr quint8 SMFuse = 19;
constexpr quint8 SMSetC = 20;
constexpr quint8 SMGetC = 21;
constexpr quint8 SMRead = 22;
constexpr quint8 SMWrite = 23;
constexpr quint8 TSet = 32;
constexpr quint8 TAB = 33;
constexpr quint8 TBA = 34;
constexpr quint8 TDischarge = 35;
constexpr quint8 TStop = 36;
constexpr quint8 TRead = 37;
constexpr quint8 TWrite = 38;
constexpr quint8 SCfg = 48;
constexpr quint8 SApply = 49;
constexpr quint8 SReset = 50;
constexpr quint8 SOff = 51;
constexpr quint8 RSet = 64;
constexpr quint8 RRate = 65;
constexpr quint8 RSwap = 66;
constexpr quint8 RStart = 67;
constexpr quint8 RStop = 68;
constexpr quint8 RRead = 69;
constexpr quint8 RWrite = 70;
constexpr quint8 ROff = 71;
constexpr quint8 TCSet = 80;
constexpr quint8 TCAB = 81;
constexpr quint8 TCBA = 82;
constexpr quint8 TCStop = 83;
} // namespace Command

namespace Message {
constexpr quint8 ReSMWrite = 10;
constexpr quint8 ReFirmware = 14;
constexpr quint8 RePing = 15;
constexpr quint8 ReSMRead = 24;
constexpr quint8 ReSMGetC = 25;
constexpr quint8 ReSMSetC = 26;
constexpr quint8 ReSMFuse = 27;
constexpr quint8 SMOff = 28;
constexpr quint8 ReSMReset = 29;
constexpr quint8 ReSMInt = 30;
constexpr quint8 ReSMExt = 31;
constexpr quint8 ReTWrite = 40;
constexpr quint8 ReTRead = 41;
constexpr quint8 TOff = 42;
constexpr quint8 ReTStop = 43;
constexpr quint8 ReTDischarge = 44;
constexpr quint8 ReTBA = 45;
constexpr quint8 ReTAB = 46;
constexpr quint8 ReTSet = 47;
constexpr quint8 ReSOff = 60;
constexpr quint8 ReSReset = 61;
constexpr quint8 ReSApply = 62;
constexpr quint8 ReSCfg = 63;
constexpr quint8 ReROff = 73;
constexpr quint8 RSample = 74;
constexpr quint8 ReRWrite = 75;
constexpr quint8 ReRRead = 76;
constexpr quint8 ReRSwap = 77;
constexpr quint8 ReRRate = 78;
constexpr quint8 ReRSet = 79;
constexpr quint8 TCOff = 91;
constexpr quint8 ReTCStop = 92;
constexpr quint8 ReTCBA = 93;
constexpr quint8 ReTCAB = 94;
constexpr quint8 ReTCSet = 95;
} // namespace Message

namespace TransmitterFail {
constexpr quint8 HighTemperature = 0;
constexpr quint8 LongPulse = 1;
constexpr quint8 ShortCircuit = 2;
constexpr quint8 DischargerFailure = 3;
} // namespace TransmitterFail

namespace SupplyManagerFail {
constexpr quint8 Voltage = 0;
constexpr quint8 Current = 1;
} // namespace SupplyManagerFail

// What a module is, which decides the commands it takes. General commands go to every kind but Broadcast.
enum class Kind { General, SupplyManager, Transmitter, TransmitterController, Switch, Receiver, Broadcast };

// One command and the reply it gets; lengths count the data after the code and the command identifier.
struct Exchange
{
    quint8 command;
    const char* name;
    Kind kind;
    int dataLength;
    bool identified; // carries a command identifier
    int reply;       // message code, or -1 for none
    int replyLength;
    bool awaited;    // false: the module may answer, but nobody waits for it
};

const QVector<Exchange>& exchanges();
// Null for a code that is no command.
const Exchange* exchange(quint8 command);
const char* messageName(quint8 message);

quint16 frameId(quint8 hub, quint8 hardwareIdentifier);
Kind kind(quint8 hub, quint8 hardwareIdentifier);
bool accepts(Kind module, Kind command);
// The modules that answer on a hub (hub 0 also holds the receivers' broadcast address).
QList<quint8> hubModules(quint8 hub);

// Data bytes as the modules send them: big-endian; a receiver's factor as the bits of a float.
QByteArray word16(quint16 value);
QByteArray word32(quint32 value);
QByteArray floatWord(float value);
// An RSample frame's data: the code, then the raw value as a signed 24-bit number, saturated.
QByteArray sample(qint32 raw);

} // namespace SimCodes
