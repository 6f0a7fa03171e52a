#pragma once
// The Kestrel model in force: hardware identifiers, limits, command and message codes, module names and
// user error texts. Constants and stateless functions only; every thread may use them.

#include <QString>
#include <QtGlobal>

namespace Hardware {

namespace ServerSide {
namespace Property {
inline const QString Name = QStringLiteral("Kestrel");
} // namespace Property

// Translatable user texts (context "QObject"); each comes first in a thread's error text.
namespace Error {
QString CanNotAccessDataBus();
QString CanNotReceiveFrame();
QString CanNotSendFrame();
QString CircuitBreakerTripped();
QString DataBusError();
QString DeviceDoesNotRespond();
QString InitializationError();
QString InvalidTask();
QString LowExternalSupplyVoltage();
QString LowInternalSupplyVoltage();
QString OpenCircuit();
QString RunningAnotherTask();
QString RunningSystemRecovery();
QString SupplyManagerDetectedHighOutputCurrent();
QString SupplyManagerDetectedInvalidExternalSupplyVoltage();
QString TooHighOutputPower();
QString TransmitterDetectedDischargerFailure();
QString TransmitterDetectedHighTemperature();
QString TransmitterDetectedLongPulse();
QString TransmitterDetectedShortCircuit();
QString TransmitterDoesNotWork();
QString UnknownError();
QString WrongTransmitterConnection();
} // namespace Error
} // namespace ServerSide

// Names of hubs and modules for people: the long names are translated (context "QObject").
namespace DeviceInfo {
QString LHTransceiver();
QString OutputCurrentReceiver();
QString SupplyManager();
QString Switch();
QString Transmitter();
// "[1]" for hub 0; the hub is counted from 1 and never wrapped.
QString hubName(quint8 hub);
// Fixed width after the hub tag, for the columns of the CAN traffic log.
QString shortName(quint8 hub, quint8 hardwareIdentifier);
QString longName(quint8 hub, quint8 hardwareIdentifier);
} // namespace DeviceInfo

namespace Property {
inline constexpr quint16 SoftTimeout = 15;
} // namespace Property

namespace Hubs {
inline constexpr quint8 Max = 1;
// The main unit's hub, the one with the transmitter and its controller.
inline constexpr quint8 MainUnit = 0;
} // namespace Hubs

// Codes every module understands.
namespace General {
namespace Command {
inline constexpr quint8 Ping = 0;
inline constexpr quint8 Firmware = 1;
} // namespace Command
namespace Message {
inline constexpr quint8 ReFirmware = 14;
inline constexpr quint8 RePing = 15;
} // namespace Message
} // namespace General

namespace SupplyManager {
namespace Property {
inline constexpr quint8 HardwareIdentifier = 0;
inline constexpr float MinSupplyVoltage = 11000.0f;
} // namespace Property
namespace Command {
inline constexpr quint8 SMExt = 16;
inline constexpr quint8 SMInt = 17;
inline constexpr quint8 SMReset = 18;
inline constexpr quint8 SMFuse = 19;
inline constexpr quint8 SMSetC = 20;
inline constexpr quint8 SMGetC = 21;
inline constexpr quint8 SMRead = 22;
inline constexpr quint8 SMWrite = 23;
} // namespace Command
namespace Message {
// Outside the supply manager's block: 28 in it is taken by SMOff.
inline constexpr quint8 ReSMWrite = 10;
inline constexpr quint8 ReSMRead = 24;
inline constexpr quint8 ReSMGetC = 25;
inline constexpr quint8 ReSMSetC = 26;
inline constexpr quint8 ReSMFuse = 27;
// Unsolicited failure message, no command identifier; its second byte is a Fail reason.
inline constexpr quint8 SMOff = 28;
inline constexpr quint8 ReSMReset = 29;
inline constexpr quint8 ReSMInt = 30;
inline constexpr quint8 ReSMExt = 31;
} // namespace Message
namespace Fail {
inline constexpr quint8 Voltage = 0;
inline constexpr quint8 Current = 1;
} // namespace Fail
} // namespace SupplyManager

namespace Transmitter {
namespace Property {
inline constexpr quint8 HardwareIdentifier = 1;
inline constexpr quint16 MinVoltageIndex = 51;
inline constexpr quint16 MaxVoltageIndex = 2047;
inline constexpr quint16 StartTime = 40;
inline constexpr quint16 MinPause = 20;
} // namespace Property
namespace Limit {
inline constexpr float MaxVoltage = 500000.0f;
inline constexpr float MaxPower = 2.0e8f;
inline constexpr float MaxResistance = 100000.0f;
} // namespace Limit
namespace Command {
inline constexpr quint8 TSet = 32;
inline constexpr quint8 TAB = 33;
inline constexpr quint8 TBA = 34;
// Carries a command identifier, but nobody waits for ReTDischarge.
inline constexpr quint8 TDischarge = 35;
inline constexpr quint8 TStop = 36;
inline constexpr quint8 TRead = 37;
inline constexpr quint8 TWrite = 38;
} // namespace Command
namespace Message {
inline constexpr quint8 ReTWrite = 40;
inline constexpr quint8 ReTRead = 41;
// Unsolicited failure message, no command identifier; its second byte is a Fail reason.
inline constexpr quint8 TOff = 42;
inline constexpr quint8 ReTStop = 43;
inline constexpr quint8 ReTDischarge = 44;
inline constexpr quint8 ReTBA = 45;
inline constexpr quint8 ReTAB = 46;
inline constexpr quint8 ReTSet = 47;
} // namespace Message
namespace Fail {
inline constexpr quint8 HighTemperature = 0;
inline constexpr quint8 LongPulse = 1;
inline constexpr quint8 ShortCircuit = 2;
inline constexpr quint8 DischargerFailure = 3;
} // namespace Fail
} // namespace Transmitter

// On hub 0 identifier 239 takes the transmitter controller's commands.
namespace TransmitterController {
namespace Property {
inline constexpr quint8 HardwareIdentifier = 239;
inline constexpr bool Available = false;
} // namespace Property
namespace Command {
inline constexpr quint8 TCSet = 80;
inline constexpr quint8 TCAB = 81;
inline constexpr quint8 TCBA = 82;
inline constexpr quint8 TCStop = 83;
} // namespace Command
namespace Message {
// Unsolicited failure message, only logged.
inline constexpr quint8 TCOff = 91;
inline constexpr quint8 ReTCStop = 92;
inline constexpr quint8 ReTCBA = 93;
inline constexpr quint8 ReTCAB = 94;
inline constexpr quint8 ReTCSet = 95;
} // namespace Message
} // namespace TransmitterController

// On further hubs identifier 239 is the LH transceiver.
namespace LHTransceiver {
namespace Property {
inline constexpr quint8 HardwareIdentifier = 239;
} // namespace Property
} // namespace LHTransceiver

// Two blocks per hub, indexed by block: relays 0-24 and 25-49.
namespace Switch {
namespace Property {
inline constexpr quint8 HardwareIdentifiers[2] = {2, 3};
inline constexpr quint8 Rows = 7;
inline constexpr quint8 FirstRelays[2] = {0, 25};
inline constexpr quint8 LastRelays[2] = {24, 49};
// Whether a block accepts SOff.
inline constexpr bool Offs[2] = {false, false};
} // namespace Property
namespace Command {
inline constexpr quint8 SCfg = 48;
inline constexpr quint8 SApply = 49;
inline constexpr quint8 SReset = 50;
inline constexpr quint8 SOff = 51;
} // namespace Command
namespace Message {
inline constexpr quint8 ReSOff = 60;
inline constexpr quint8 ReSReset = 61;
inline constexpr quint8 ReSApply = 62;
inline constexpr quint8 ReSCfg = 63;
} // namespace Message
} // namespace Switch

namespace Receiver {
namespace Property {
// RStart and RStop go to all receivers at once.
inline constexpr quint8 BroadcastHardwareIdentifier = 255;
inline constexpr quint16 MaxSamples = 500;
} // namespace Property
namespace Command {
inline constexpr quint8 RSet = 64;
inline constexpr quint8 RRate = 65;
inline constexpr quint8 RSwap = 66;
// RStart and RStop carry no command identifier and get no reply.
inline constexpr quint8 RStart = 67;
inline constexpr quint8 RStop = 68;
inline constexpr quint8 RRead = 69;
inline constexpr quint8 RWrite = 70;
inline constexpr quint8 ROff = 71;
} // namespace Command
namespace Message {
inline constexpr quint8 ReROff = 73;
// One raw sample, no command identifier.
inline constexpr quint8 RSample = 74;
inline constexpr quint8 ReRWrite = 75;
inline constexpr quint8 ReRRead = 76;
inline constexpr quint8 ReRSwap = 77;
inline constexpr quint8 ReRRate = 78;
inline constexpr quint8 ReRSet = 79;
} // namespace Message

namespace OutputCurrent {
namespace Property {
inline constexpr quint8 HardwareIdentifier = 4;
} // namespace Property
} // namespace OutputCurrent

// Indexed by channel.
namespace InputVoltage {
namespace Property {
inline constexpr quint8 Channels = 11;
inline constexpr quint8 HardwareIdentifiers[Channels] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Converted input voltages are limited to the receivers' range, in mV.
inline constexpr float Limit = 20000.0f;
} // namespace Property
} // namespace InputVoltage
} // namespace Receiver

// The controller board, "BPI-M1+".
namespace Bpi {
namespace Property {
inline constexpr quint8 HardwareIdentifier = 50;
} // namespace Property
} // namespace Bpi

// Limits while the external high-power transmitter is used.
namespace TEMPEST {
namespace Limit {
inline constexpr float MaxPower = 1.0e9f;
} // namespace Limit
} // namespace TEMPEST

} // namespace Hardware
