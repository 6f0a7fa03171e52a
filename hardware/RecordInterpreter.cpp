#include "hardware/RecordInterpreter.h"

#include "hardware/FrameIdentifier.h"
#include "hardware/Hardware.h"

QMap<quint8, QString> RecordInterpreter::m_commands;
QMap<quint8, QString> RecordInterpreter::m_messages;
QSet<quint8> RecordInterpreter::m_commandsWithIdentifiers;
QSet<quint8> RecordInterpreter::m_messagesWithIdentifiers;
QSet<quint8> RecordInterpreter::m_broadcastIdentifiers;

namespace {

namespace Property {
// Names are padded to one width so that the columns after them line up.
constexpr int NameWidth = 12;
constexpr int TimeStampWidth = 7;
} // namespace Property

// A code's log name and whether its frames carry a command identifier after the code.
struct Code
{
    quint8 code;
    const char* name;
    bool identifier;
};

namespace General = Hardware::General;
namespace SupplyManager = Hardware::SupplyManager;
namespace Transmitter = Hardware::Transmitter;
namespace TransmitterController = Hardware::TransmitterController;
namespace Switch = Hardware::Switch;
namespace Receiver = Hardware::Receiver;

const Code Commands[] = {
    {General::Command::Ping, "Ping", true},
    {General::Command::Firmware, "Firmware", true},
    {SupplyManager::Command::SMExt, "SMExt", true},
    {SupplyManager::Command::SMInt, "SMInt", true},
    {SupplyManager::Command::SMReset, "SMReset", true},
    {SupplyManager::Command::SMFuse, "SMFuse", true},
    {SupplyManager::Command::SMSetC, "SMSetC", true},
    {SupplyManager::Command::SMGetC, "SMGetC", true},
    {SupplyManager::Command::SMRead, "SMRead", true},
    {SupplyManager::Command::SMWrite, "SMWrite", true},
    {Transmitter::Command::TSet, "TSet", true},
    {Transmitter::Command::TAB, "TAB", true},
    {Transmitter::Command::TBA, "TBA", true},
    {Transmitter::Command::TDischarge, "TDischarge", true},
    {Transmitter::Command::TStop, "TStop", true},
    {Transmitter::Command::TRead, "TRead", true},
    {Transmitter::Command::TWrite, "TWrite", true},
    {Switch::Command::SCfg, "SCfg", true},
    {Switch::Command::SApply, "SApply", true},
    {Switch::Command::SReset, "SReset", true},
    {Switch::Command::SOff, "SOff", true},
    {Receiver::Command::RSet, "RSet", true},
    {Receiver::Command::RRate, "RRate", true},
    {Receiver::Command::RSwap, "RSwap", true},
    {Receiver::Command::RStart, "RStart", false},
    {Receiver::Command::RStop, "RStop", false},
    {Receiver::Command::RRead, "RRead", true},
    {Receiver::Command::RWrite, "RWrite", true},
    {Receiver::Command::ROff, "ROff", true},
    {TransmitterController::Command::TCSet, "TCSet", true},
    {TransmitterController::Command::TCAB, "TCAB", true},
    {TransmitterController::Command::TCBA, "TCBA", true},
    {TransmitterController::Command::TCStop, "TCStop", true},
};

const Code Messages[] = {
    {SupplyManager::Message::ReSMWrite, "ReSMWrite", true},
    {General::Message::ReFirmware, "ReFirmware", true},
    {General::Message::RePing, "RePing", true},
    {SupplyManager::Message::ReSMRead, "ReSMRead", true},
    {SupplyManager::Message::ReSMGetC, "ReSMGetC", true},
    {SupplyManager::Message::ReSMSetC, "ReSMSetC", true},
    {SupplyManager::Message::ReSMFuse, "ReSMFuse", true},
    {SupplyManager::Message::SMOff, "SMOff", false},
    {SupplyManager::Message::ReSMReset, "ReSMReset", true},
    {SupplyManager::Message::ReSMInt, "ReSMInt", true},
    {SupplyManager::Message::ReSMExt, "ReSMExt", true},
    {Transmitter::Message::ReTWrite, "ReTWrite", true},
    {Transmitter::Message::ReTRead, "ReTRead", true},
    {Transmitter::Message::TOff, "TOff", false},
    {Transmitter::Message::ReTStop, "ReTStop", true},
    {Transmitter::Message::ReTDischarge, "ReTDischarge", true},
    {Transmitter::Message::ReTBA, "ReTBA", true},
    {Transmitter::Message::ReTAB, "ReTAB", true},
    {Transmitter::Message::ReTSet, "ReTSet", true},
    {Switch::Message::ReSOff, "ReSOff", true},
    {Switch::Message::ReSReset, "ReSReset", true},
    {Switch::Message::ReSApply, "ReSApply", true},
    {Switch::Message::ReSCfg, "ReSCfg", true},
    {Receiver::Message::ReROff, "ReROff", true},
    {Receiver::Message::RSample, "RSample", false},
    {Receiver::Message::ReRWrite, "ReRWrite", true},
    {Receiver::Message::ReRRead, "ReRRead", true},
    {Receiver::Message::ReRSwap, "ReRSwap", true},
    {Receiver::Message::ReRRate, "ReRRate", true},
    {Receiver::Message::ReRSet, "ReRSet", true},
    {TransmitterController::Message::TCOff, "TCOff", false},
    {TransmitterController::Message::ReTCStop, "ReTCStop", true},
    {TransmitterController::Message::ReTCBA, "ReTCBA", true},
    {TransmitterController::Message::ReTCAB, "ReTCAB", true},
    {TransmitterController::Message::ReTCSet, "ReTCSet", true},
};

// The first caller runs the fill while any other waits; after that the table is only read, without a lock.
template <void (*Fill)()>
void fillOnce()
{
    static const bool filled = (Fill(), true);
    Q_UNUSED(filled)
}

template <size_t Size>
void fillNames(QMap<quint8, QString>& names, const Code (&codes)[Size])
{
    for (const Code& code : codes)
        names.insert(code.code, QString::fromLatin1(code.name).leftJustified(Property::NameWidth, QLatin1Char(' ')));
}

template <size_t Size>
void fillIdentifiers(QSet<quint8>& withIdentifiers, const Code (&codes)[Size])
{
    for (const Code& code : codes) {
        if (code.identifier)
            withIdentifiers.insert(code.code);
    }
}

QString hex(quint8 byte)
{
    return QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

// Two characters narrower than a name: the columns after it shift, which makes it stand out.
QString unnamed(quint8 code)
{
    return hex(code) + QStringLiteral("      ");
}

QString name(const QMap<quint8, QString>& names, quint8 code)
{
    const auto found = names.constFind(code);
    return found != names.constEnd() ? found.value() : unnamed(code);
}

} // namespace

QStringList RecordInterpreter::recordsToStringList(const QList<Record>& records)
{
    fillOnce<fillCommandsWithIdentifiers>();
    fillOnce<fillMessagesWithIdentifiers>();
    fillOnce<fillBroadcastIdentifiers>();

    QStringList lines;
    lines.reserve(records.size());
    for (const Record& record : records) {
        const QCanBusFrame& frame = record.canBusFrame();
        const bool output = record.output();

        QString line = QStringLiteral("%1 ").arg(record.timeStamp(), Property::TimeStampWidth);
        line += output ? QStringLiteral("| o |") : QStringLiteral("| i |");

        // A broadcast goes to the receivers of the main unit, whatever its hub would be by division.
        const quint32 frameId = frame.frameId();
        const quint8 lowByte = FrameIdentifier::lowByte(frameId);
        const FrameIdentifier::Module module = m_broadcastIdentifiers.contains(lowByte)
                                                   ? FrameIdentifier::Module{0, lowByte}
                                                   : FrameIdentifier::module(frameId);
        line += QStringLiteral(" %1 | ").arg(Hardware::DeviceInfo::shortName(module.hub, module.hardwareIdentifier));

        const QByteArray payload = frame.payload();
        if (payload.isEmpty()) {
            lines.append(line + QStringLiteral("EMPTY"));
            continue;
        }
        const quint8 code = quint8(payload.at(0));
        line += (output ? commandToString(code) : messageToString(code)) + QStringLiteral(" | ");

        int next = 1;
        const QSet<quint8>& withIdentifiers = output ? m_commandsWithIdentifiers : m_messagesWithIdentifiers;
        if (withIdentifiers.contains(code) && payload.size() > next) {
            line += hex(quint8(payload.at(next++))) + QStringLiteral(" | ");
        } else {
            line += QStringLiteral("-    | ");
        }
        for (; next < payload.size(); ++next)
            line += hex(quint8(payload.at(next))) + QLatin1Char(' ');
        lines.append(line);
    }
    return lines;
}

QString RecordInterpreter::commandToString(quint8 code)
{
    fillOnce<fillCommands>();
    return name(m_commands, code);
}

QString RecordInterpreter::messageToString(quint8 code)
{
    fillOnce<fillMessages>();
    return name(m_messages, code);
}

void RecordInterpreter::fillCommands()
{
    fillNames(m_commands, Commands);
}

void RecordInterpreter::fillMessages()
{
    fillNames(m_messages, Messages);
}

void RecordInterpreter::fillCommandsWithIdentifiers()
{
    fillIdentifiers(m_commandsWithIdentifiers, Commands);
}

void RecordInterpreter::fillMessagesWithIdentifiers()
{
    fillIdentifiers(m_messagesWithIdentifiers, Messages);
}

void RecordInterpreter::fillBroadcastIdentifiers()
{
    m_broadcastIdentifiers.insert(Hardware::Receiver::Property::BroadcastHardwareIdentifier);
}
