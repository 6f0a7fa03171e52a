/*
 * Each log record becomes one line, built from left to right: time, direction, module, the name of
 * the first payload byte, the command identifier and the remaining bytes. The names, and the sets
 * telling which codes carry an identifier, are derived from the tables in Commands and filled on
 * first use through fillOnce. The two name lookups fill their own maps, so they also work when
 * called alone.
 */
#include "hardware/RecordInterpreter.h"

#include "hardware/Commands.h"
#include "hardware/FrameIdentifier.h"
#include "hardware/Hardware.h"
#include "hardware/Hex.h"

QMap<quint8, QString> RecordInterpreter::m_commands;
QMap<quint8, QString> RecordInterpreter::m_messages;
QSet<quint8> RecordInterpreter::m_commandsWithIdentifiers;
QSet<quint8> RecordInterpreter::m_messagesWithIdentifiers;
QSet<quint8> RecordInterpreter::m_broadcastIdentifiers;

namespace {

namespace Property {
// Names are padded to one width so that the columns after them line up.
constexpr int NameWidth = 12;
// A minimum width, right-aligned: the columns line up through 9999999 ms, about 2 h 46 min, and a
// longer time shifts the rest of its line.
constexpr int TimeStampWidth = 7;
} // namespace Property

// The first caller runs the fill while any other waits; after that the table is only read, without a lock.
template <void (*Fill)()>
void fillOnce()
{
    // Each Fill gets its own instance of this function and so its own flag; the comma expression
    // runs Fill before the flag counts as initialised.
    static const bool filled = (Fill(), true);
    Q_UNUSED(filled)
}

QString padded(const char* name)
{
    return QString::fromLatin1(name).leftJustified(Property::NameWidth, QLatin1Char(' '));
}

QString byteText(quint8 byte)
{
    return QStringLiteral("0x") + hex(byte);
}

// Two characters narrower than a name: the columns after it shift, which makes it stand out.
QString unnamed(quint8 code)
{
    return byteText(code) + QStringLiteral("      ");
}

QString name(const QMap<quint8, QString>& names, quint8 code)
{
    const auto found = names.constFind(code);
    return found != names.constEnd() ? found.value() : unnamed(code);
}

} // namespace

QStringList RecordInterpreter::recordsToStringList(const QList<Record>& records)
{
    // Must precede the loop, which reads these sets directly: with a set still empty, an
    // identifier would be printed as plain data.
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
                                                   ? FrameIdentifier::Module{Hardware::Hubs::MainUnit, lowByte}
                                                   : FrameIdentifier::module(frameId);
        line += QStringLiteral(" %1 | ").arg(Hardware::DeviceInfo::shortName(module.hub, module.hardwareIdentifier));

        const QByteArray payload = frame.payload();
        // Without a first byte there is no code to look up, so the line ends after the module.
        if (payload.isEmpty()) {
            lines.append(line + QStringLiteral("EMPTY"));
            continue;
        }
        const quint8 code = quint8(payload.at(0));
        // The same code may stand for a command when sent and for another message when received,
        // so the direction picks the table.
        line += (output ? commandToString(code) : messageToString(code)) + QStringLiteral(" | ");

        int next = 1;
        const QSet<quint8>& withIdentifiers = output ? m_commandsWithIdentifiers : m_messagesWithIdentifiers;
        // If code 0x10 carries an identifier, the bytes 0x10 0x05 0x7F put 0x05 in the identifier
        // column and 0x7F in the data; if not, the column shows a dash and both bytes are data. A
        // payload of the code alone gets the dash too.
        if (withIdentifiers.contains(code) && payload.size() > next) {
            line += byteText(quint8(payload.at(next++))) + QStringLiteral(" | ");
        } else {
            line += QStringLiteral("-    | ");
        }
        for (; next < payload.size(); ++next)
            line += byteText(quint8(payload.at(next))) + QLatin1Char(' ');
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
    for (const Commands::Command& command : Commands::All)
        m_commands.insert(command.code, padded(command.name));
}

void RecordInterpreter::fillMessages()
{
    for (const Commands::Command& command : Commands::All) {
        if (command.replyName != nullptr)
            m_messages.insert(command.reply, padded(command.replyName));
    }
    // Runs after the replies, and insert replaces: for a code present in both tables the name of
    // the unasked message stands.
    for (const Commands::Message& message : Commands::Unasked)
        m_messages.insert(message.code, padded(message.name));
}

void RecordInterpreter::fillCommandsWithIdentifiers()
{
    for (const Commands::Command& command : Commands::All) {
        if (command.identifier)
            m_commandsWithIdentifiers.insert(command.code);
    }
}

void RecordInterpreter::fillMessagesWithIdentifiers()
{
    // The unasked messages carry none.
    for (const Commands::Command& command : Commands::All) {
        // A reply is taken to carry an identifier when its command does; a command without a reply
        // name adds nothing.
        if (command.replyName != nullptr && command.identifier)
            m_messagesWithIdentifiers.insert(command.reply);
    }
}

void RecordInterpreter::fillBroadcastIdentifiers()
{
    m_broadcastIdentifiers.insert(Hardware::Receiver::Property::BroadcastHardwareIdentifier);
}
