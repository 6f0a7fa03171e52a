/*
 * Holds the fixed tables of the modules' protocol and builds the bytes they send. A command byte
 * is looked up in exchanges() for the kind of module it belongs to, kind() tells what sits at a
 * hub and identifier, and accepts() decides whether the two fit. The remaining functions compute
 * frame ids, list the modules of a hub and write values with the high byte first. Nothing here
 * changes once the tables are built, so no order of calls is needed.
 */
#include "SimCodes.h"

#include <QtEndian>

#include <cstring>

namespace SimCodes {

namespace {

struct MessageName
{
    quint8 message;
    const char* name;
};

// Covers the replies in exchanges() and also SMOff, TOff, TCOff and RSample, which have no row
// there because they are not the reply to a command. The lookup does not depend on the order.
constexpr MessageName MessageNames[] = {
    {10, "ReSMWrite"}, {14, "ReFirmware"}, {15, "RePing"}, {24, "ReSMRead"}, {25, "ReSMGetC"},
    {26, "ReSMSetC"}, {27, "ReSMFuse"}, {28, "SMOff"}, {29, "ReSMReset"}, {30, "ReSMInt"},
    {31, "ReSMExt"}, {40, "ReTWrite"}, {41, "ReTRead"}, {42, "TOff"}, {43, "ReTStop"},
    {44, "ReTDischarge"}, {45, "ReTBA"}, {46, "ReTAB"}, {47, "ReTSet"}, {60, "ReSOff"},
    {61, "ReSReset"}, {62, "ReSApply"}, {63, "ReSCfg"}, {73, "ReROff"}, {74, "RSample"},
    {75, "ReRWrite"}, {76, "ReRRead"}, {77, "ReRSwap"}, {78, "ReRRate"}, {79, "ReRSet"},
    {91, "TCOff"}, {92, "ReTCStop"}, {93, "ReTCBA"}, {94, "ReTCAB"}, {95, "ReTCSet"},
};

} // namespace

const QVector<Exchange>& exchanges()
{
    // Built on the first call, which C++ makes safe between threads, and kept until the program
    // ends. RStart and RStop have -1 as their reply: no message byte can equal it, so they never
    // match a real message.
    static const QVector<Exchange> table = {
        {Command::Ping, "Ping", Kind::General, 0, true, Message::RePing, 0, true},
        {Command::Firmware, "Firmware", Kind::General, 0, true, Message::ReFirmware, 2, true},
        {Command::SMExt, "SMExt", Kind::SupplyManager, 0, true, Message::ReSMExt, 2, true},
        {Command::SMInt, "SMInt", Kind::SupplyManager, 0, true, Message::ReSMInt, 2, true},
        {Command::SMReset, "SMReset", Kind::SupplyManager, 0, true, Message::ReSMReset, 0, true},
        {Command::SMFuse, "SMFuse", Kind::SupplyManager, 0, true, Message::ReSMFuse, 1, true},
        {Command::SMSetC, "SMSetC", Kind::SupplyManager, 1, true, Message::ReSMSetC, 0, true},
        {Command::SMGetC, "SMGetC", Kind::SupplyManager, 0, true, Message::ReSMGetC, 1, true},
        {Command::SMRead, "SMRead", Kind::SupplyManager, 1, true, Message::ReSMRead, 2, true},
        {Command::SMWrite, "SMWrite", Kind::SupplyManager, 3, true, Message::ReSMWrite, 0, true},
        {Command::TSet, "TSet", Kind::Transmitter, 2, true, Message::ReTSet, 1, true},
        {Command::TAB, "TAB", Kind::Transmitter, 0, true, Message::ReTAB, 0, true},
        {Command::TBA, "TBA", Kind::Transmitter, 0, true, Message::ReTBA, 0, true},
        {Command::TDischarge, "TDischarge", Kind::Transmitter, 0, true, Message::ReTDischarge, 0, false},
        {Command::TStop, "TStop", Kind::Transmitter, 0, true, Message::ReTStop, 0, true},
        {Command::TRead, "TRead", Kind::Transmitter, 0, true, Message::ReTRead, 2, true},
        {Command::TWrite, "TWrite", Kind::Transmitter, 2, true, Message::ReTWrite, 0, true},
        {Command::TCSet, "TCSet", Kind::TransmitterController, 1, true, Message::ReTCSet, 1, true},
        {Command::TCAB, "TCAB", Kind::TransmitterController, 0, true, Message::ReTCAB, 0, true},
        {Command::TCBA, "TCBA", Kind::TransmitterController, 0, true, Message::ReTCBA, 0, true},
        {Command::TCStop, "TCStop", Kind::TransmitterController, 0, true, Message::ReTCStop, 0, true},
        {Command::SCfg, "SCfg", Kind::Switch, 2, true, Message::ReSCfg, 0, true},
        {Command::SApply, "SApply", Kind::Switch, 0, true, Message::ReSApply, 0, true},
        {Command::SReset, "SReset", Kind::Switch, 0, true, Message::ReSReset, 0, true},
        {Command::SOff, "SOff", Kind::Switch, 1, true, Message::ReSOff, 0, true},
        {Command::RSet, "RSet", Kind::Receiver, 1, true, Message::ReRSet, 0, true},
        {Command::RRate, "RRate", Kind::Receiver, 1, true, Message::ReRRate, 1, true},
        {Command::RSwap, "RSwap", Kind::Receiver, 1, true, Message::ReRSwap, 0, true},
        {Command::RRead, "RRead", Kind::Receiver, 0, true, Message::ReRRead, 4, true},
        {Command::RWrite, "RWrite", Kind::Receiver, 4, true, Message::ReRWrite, 0, true},
        {Command::ROff, "ROff", Kind::Receiver, 1, true, Message::ReROff, 0, true},
        {Command::RStart, "RStart", Kind::Broadcast, 2, false, -1, 0, false},
        {Command::RStop, "RStop", Kind::Broadcast, 0, false, -1, 0, false},
    };
    return table;
}

// The pointer leads into the static table, so it stays valid and must not be deleted. An unknown
// command gives null, which the caller has to check.
const Exchange* exchange(quint8 command)
{
    for (const Exchange& row : exchanges()) {
        if (row.command == command)
            return &row;
    }
    return nullptr;
}

const char* messageName(quint8 message)
{
    for (const MessageName& row : MessageNames) {
        if (row.message == message)
            return row.name;
    }
    // Never null, so the result can be printed without a check.
    return "?";
}

quint16 frameId(quint8 hub, quint8 hardwareIdentifier)
{
    // Hub 1 with identifier 239 gives 339. Identifiers go past 99, so dividing by 100 does not
    // always give the hub back. The largest result, 255 * 100 + 255 = 25755, still fits 16 bits.
    return quint16(hub * 100 + hardwareIdentifier);
}

// Supply managers and switch blocks are recognised on every hub, the other special kinds on hub 0
// only. The transmitter's identifier on hub 1 therefore falls through to General.
Kind kind(quint8 hub, quint8 hardwareIdentifier)
{
    const bool mainUnit = hub == 0;
    if (hardwareIdentifier == Identifier::SupplyManager)
        return Kind::SupplyManager;
    if (hardwareIdentifier == Identifier::SwitchBlock0 || hardwareIdentifier == Identifier::SwitchBlock1)
        return Kind::Switch;
    if (mainUnit && hardwareIdentifier == Identifier::Transmitter)
        return Kind::Transmitter;
    // Both ends belong to the range, so the receivers' identifiers must stay consecutive.
    if (mainUnit && hardwareIdentifier >= Identifier::OutputCurrentReceiver
        && hardwareIdentifier <= Identifier::LastInputVoltageReceiver)
        return Kind::Receiver;
    if (mainUnit && hardwareIdentifier == Identifier::TransmitterController)
        return Kind::TransmitterController;
    if (mainUnit && hardwareIdentifier == Identifier::Broadcast)
        return Kind::Broadcast;
    // The LH transceiver, the controller board and anything a test adds know the general commands only.
    return Kind::General;
}

// A switch takes a Ping (General) and an SCfg (Switch) but not a TSet (Transmitter). The broadcast
// address takes RStart and RStop but no general command, so a ping sent there matches nothing.
bool accepts(Kind module, Kind command)
{
    if (command == Kind::General)
        return module != Kind::Broadcast;
    return module == command;
}

QList<quint8> hubModules(quint8 hub)
{
    if (hub != 0)
        return {Identifier::SupplyManager, Identifier::SwitchBlock0, Identifier::SwitchBlock1,
                Identifier::LHTransceiver};
    QList<quint8> modules;
    // Runs through every identifier up to and including the last receiver, so one added between
    // these ends is listed without a change here.
    for (quint8 id = Identifier::SupplyManager; id <= Identifier::LastInputVoltageReceiver; ++id)
        modules << id;
    // The controller board is the server's own, so it is always there.
    modules << Identifier::ControllerBoard << Identifier::TransmitterController << Identifier::Broadcast;
    return modules;
}

// Writes the high byte first whatever the host's byte order: 0x1234 becomes 12 34.
QByteArray word16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray word32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray floatWord(float value)
{
    quint32 bits = 0;
    // Copies the bits of the float without converting its value, so 1.0 becomes 3f 80 00 00. A
    // cast would give the number 1 instead.
    std::memcpy(&bits, &value, sizeof bits);
    return word32(bits);
}

// Four bytes: the message, then the value as 24 bits in two's complement. A raw 7 gives 4a 00 00
// 07 and -1 gives 4a ff ff ff.
QByteArray sample(qint32 raw)
{
    constexpr qint32 Min = -0x800000;
    constexpr qint32 Max = 0x7fffff;
    // Values outside 24 bits stop at the nearest end. Without this, 0x800000 would lose its sign
    // and read as the lowest value; now it goes out as 7f ff ff.
    const quint32 value = quint32(qBound(Min, raw, Max));
    QByteArray data(4, '\0');
    data[0] = char(Message::RSample);
    data[1] = char((value >> 16) & 0xff);
    data[2] = char((value >> 8) & 0xff);
    data[3] = char(value & 0xff);
    return data;
}

} // namespace SimCodes
