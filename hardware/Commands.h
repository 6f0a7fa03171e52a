#pragma once
// Every module command of the model in force: its reply, the reply's data length, how long a worker waits
// for it, the names of both in the CAN log and whether both carry a command identifier after the code;
// and the messages a module sends unasked. Constants only; every thread may use them.

#include "hardware/Hardware.h"

namespace Commands {

// Reply time-outs in ms: most replies, the output commands of the transmitter and its controller, the
// two word writes; a command with NoReply is not waited for.
inline constexpr quint16 ReplyTimeout = Hardware::Property::SoftTimeout;
inline constexpr quint16 OutputTimeout = 10;
inline constexpr quint16 WriteTimeout = 100;
inline constexpr quint16 NoReply = 0;

struct Command
{
    quint8 code;
    const char* name;
    quint8 reply;
    const char* replyName; // null for a command that no module answers
    int replyLength; // data bytes after the message code and the command identifier
    quint16 timeOut;
    bool identifier;
};

struct Message
{
    quint8 code;
    const char* name;
};

namespace General = Hardware::General;
namespace SupplyManager = Hardware::SupplyManager;
namespace Transmitter = Hardware::Transmitter;
namespace TransmitterController = Hardware::TransmitterController;
namespace Switch = Hardware::Switch;
namespace Receiver = Hardware::Receiver;

inline constexpr Command All[] = {
    {General::Command::Ping, "Ping", General::Message::RePing, "RePing", 0, ReplyTimeout, true},
    {General::Command::Firmware, "Firmware", General::Message::ReFirmware, "ReFirmware", 2, ReplyTimeout, true},
    {SupplyManager::Command::SMExt, "SMExt", SupplyManager::Message::ReSMExt, "ReSMExt", 2, ReplyTimeout, true},
    {SupplyManager::Command::SMInt, "SMInt", SupplyManager::Message::ReSMInt, "ReSMInt", 2, ReplyTimeout, true},
    {SupplyManager::Command::SMReset, "SMReset", SupplyManager::Message::ReSMReset, "ReSMReset", 0, ReplyTimeout,
     true},
    {SupplyManager::Command::SMFuse, "SMFuse", SupplyManager::Message::ReSMFuse, "ReSMFuse", 1, ReplyTimeout, true},
    {SupplyManager::Command::SMSetC, "SMSetC", SupplyManager::Message::ReSMSetC, "ReSMSetC", 0, ReplyTimeout, true},
    {SupplyManager::Command::SMGetC, "SMGetC", SupplyManager::Message::ReSMGetC, "ReSMGetC", 1, ReplyTimeout, true},
    {SupplyManager::Command::SMRead, "SMRead", SupplyManager::Message::ReSMRead, "ReSMRead", 2, ReplyTimeout, true},
    {SupplyManager::Command::SMWrite, "SMWrite", SupplyManager::Message::ReSMWrite, "ReSMWrite", 0, ReplyTimeout,
     true},
    {Transmitter::Command::TSet, "TSet", Transmitter::Message::ReTSet, "ReTSet", 1, ReplyTimeout, true},
    {Transmitter::Command::TAB, "TAB", Transmitter::Message::ReTAB, "ReTAB", 0, OutputTimeout, true},
    {Transmitter::Command::TBA, "TBA", Transmitter::Message::ReTBA, "ReTBA", 0, OutputTimeout, true},
    // Answered, but nothing waits for it: the discharge pause follows.
    {Transmitter::Command::TDischarge, "TDischarge", Transmitter::Message::ReTDischarge, "ReTDischarge", 0, NoReply,
     true},
    {Transmitter::Command::TStop, "TStop", Transmitter::Message::ReTStop, "ReTStop", 0, OutputTimeout, true},
    {Transmitter::Command::TRead, "TRead", Transmitter::Message::ReTRead, "ReTRead", 2, ReplyTimeout, true},
    {Transmitter::Command::TWrite, "TWrite", Transmitter::Message::ReTWrite, "ReTWrite", 0, WriteTimeout, true},
    {TransmitterController::Command::TCSet, "TCSet", TransmitterController::Message::ReTCSet, "ReTCSet", 1,
     ReplyTimeout, true},
    {TransmitterController::Command::TCAB, "TCAB", TransmitterController::Message::ReTCAB, "ReTCAB", 0,
     OutputTimeout, true},
    {TransmitterController::Command::TCBA, "TCBA", TransmitterController::Message::ReTCBA, "ReTCBA", 0,
     OutputTimeout, true},
    {TransmitterController::Command::TCStop, "TCStop", TransmitterController::Message::ReTCStop, "ReTCStop", 0,
     OutputTimeout, true},
    {Switch::Command::SCfg, "SCfg", Switch::Message::ReSCfg, "ReSCfg", 0, ReplyTimeout, true},
    {Switch::Command::SOff, "SOff", Switch::Message::ReSOff, "ReSOff", 0, ReplyTimeout, true},
    {Switch::Command::SApply, "SApply", Switch::Message::ReSApply, "ReSApply", 0, ReplyTimeout, true},
    {Switch::Command::SReset, "SReset", Switch::Message::ReSReset, "ReSReset", 0, ReplyTimeout, true},
    {Receiver::Command::RRate, "RRate", Receiver::Message::ReRRate, "ReRRate", 1, ReplyTimeout, true},
    {Receiver::Command::RSwap, "RSwap", Receiver::Message::ReRSwap, "ReRSwap", 0, ReplyTimeout, true},
    {Receiver::Command::ROff, "ROff", Receiver::Message::ReROff, "ReROff", 0, ReplyTimeout, true},
    {Receiver::Command::RSet, "RSet", Receiver::Message::ReRSet, "ReRSet", 0, ReplyTimeout, true},
    {Receiver::Command::RRead, "RRead", Receiver::Message::ReRRead, "ReRRead", 4, ReplyTimeout, true},
    {Receiver::Command::RWrite, "RWrite", Receiver::Message::ReRWrite, "ReRWrite", 0, WriteTimeout, true},
    // Broadcasts to the receivers, which answer with samples.
    {Receiver::Command::RStart, "RStart", 0, nullptr, 0, NoReply, false},
    {Receiver::Command::RStop, "RStop", 0, nullptr, 0, NoReply, false},
};

// Sent unasked, with no command identifier: the failure messages and the samples.
inline constexpr Message Unasked[] = {
    {SupplyManager::Message::SMOff, "SMOff"},
    {Transmitter::Message::TOff, "TOff"},
    {TransmitterController::Message::TCOff, "TCOff"},
    {Receiver::Message::RSample, "RSample"},
};

// Null for a code that is no command of the model.
constexpr const Command* find(quint8 code)
{
    for (const Command& command : All) {
        if (command.code == code)
            return &command;
    }
    return nullptr;
}

// The command's reply code; every command passed here has one.
constexpr quint8 replyOf(quint8 code)
{
    return find(code)->reply;
}

} // namespace Commands
