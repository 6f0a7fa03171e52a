/*
 * Turns a command name and a block of raw parameter bytes into one module operation and a result
 * text. The table in commands() says for each form of a name which fields it reads, which rules
 * they must meet, what it calls and how long to wait afterwards. The procedure finds the forms by
 * name, picks one by byte count, decodes the bytes into Parameters, runs the rules and only then
 * calls the operation. What the operation hands back travels in an Outcome and reaches the report
 * once the waits are over.
 */
#include "procedures/CommandThread.h"

#include "hardware/Assistant.h"
#include "hardware/Hardware.h"
#include "hardware/Hex.h"
#include "hardware/TaskRules.h"
#include "records/Customize.h"
#include "steps/Pauses.h"

#include <QDataStream>
#include <QStringList>

#include <cstring>

namespace {

// How a parameter travels: bytes and words as signed numbers whose bits are used unsigned.
enum class Field { Hub, HardwareIdentifier, Row, Relay, Flag, Word, Long };

// Byte count of a field in the parameter block. It must agree with what readParameters takes for
// the same field, because checkSize compares only totals. A kind not named here counts as one
// byte, so a wider new kind needs its own case.
int fieldSize(Field field)
{
    switch (field) {
    case Field::Word:
        return 2;
    case Field::Long:
        return 4;
    default:
        return 1;
    }
}

// The cast keeps the bit pattern: a byte sent as -56 comes back as 200.
quint8 readByte(QDataStream& stream)
{
    qint8 byte = 0;
    stream >> byte;
    return quint8(byte);
}

// A word sent as -1 comes back as 65535, so the range rules judge it as a large unsigned number.
quint16 readWord(QDataStream& stream)
{
    qint16 word = 0;
    stream >> word;
    return quint16(word);
}

// When the operation's own settling wait applies, before the task's pause.
enum class Settle { Never, WhenChanged, Always };

// What an operation hands back besides success.
struct Outcome
{
    // Filled in by the operations that can tell whether they altered a setting; carryOut looks at
    // it only for WhenChanged rows.
    bool changed = false;
    // Stays as it is for operations with nothing to read back; the reading ones overwrite it.
    QString result = QStringLiteral("OK");
};

// The voltages come in thousandths of a volt: 12345 is printed as 12.345 V. The text has four
// lines for hub 0 and three for the other hubs, where the circuitBreaker argument is ignored.
QString supplyText(quint8 hub, float externalSupplyVoltage, float internalSupplyVoltage, bool circuitBreaker,
                   bool batteryCharge)
{
    QString text = QStringLiteral("External supply voltage: %1 V\nInternal supply voltage: %2 V\n")
                       .arg(QString::number(externalSupplyVoltage / 1000.0f, 'f', 3),
                            QString::number(internalSupplyVoltage / 1000.0f, 'f', 3));
    // Only the main unit has a circuit breaker.
    if (hub == 0)
        text += QStringLiteral("Circuit breaker: %1\n").arg(circuitBreaker ? 1 : 0);
    return text + QStringLiteral("Battery charge: %1").arg(batteryCharge ? 1 : 0);
}

// Shows the same 32 bits twice, as hexadecimal digits and as the float they encode: the word
// 0x3F800000 has 1 in the brackets.
QString wordText(quint32 value)
{
    float number;
    static_assert(sizeof number == sizeof value, "a receiver word holds one single-precision number");
    // Copying the bytes keeps the bits. A cast would convert the integer's value instead, and
    // reading it through a float pointer is undefined in C++.
    std::memcpy(&number, &value, sizeof number);
    return QStringLiteral("0x%1 (%2)").arg(hex(value, 8), QStringLiteral("%1").arg(double(number)));
}

} // namespace

// One member per kind of field, not per parameter, so a table row can use each kind once; a second
// Word in a row would overwrite the first. Members whose field a row does not list keep their zero
// or false.
struct CommandThread::Parameters
{
    quint8 hub = 0;
    quint8 hardwareIdentifier = 0;
    quint8 row = 0;
    quint8 relay = 0;
    bool flag = false;
    quint16 word = 0;
    quint32 value = 0;
};

namespace {

using Parameters = CommandThread::Parameters;

// What a parameter check looks at. The command name is one argument among several, filled in at once, so
// that a name holding "%2" cannot take the place of a value.
struct Check
{
    QString command;
    // Refers to the caller's values, so a Check must not outlive them; checkParameters builds one
    // as a temporary for a single call.
    const Parameters& p;
};

using CheckRule = TaskRules::Rule<Check>;
using TaskRules::arguments;

// As in the rules below, the first part is the condition that must hold, the second the diagnostic
// for when it does not, and the third the values for its placeholders in order, the command name
// being %1.
const CheckRule H{[](const Check& c) { return Assistant::validateHub(c.p.hub); },
                  "CommandThread::run, command == %1, hub == %2, !Assistant::validateHub(hub)",
                  [](const Check& c) { return arguments(c.command, c.p.hub); }};

// The answer depends on the hub as well as the identifier, so the rows that use this rule read
// both fields.
const CheckRule I{[](const Check& c) { return Assistant::validateHardwareIdentifier(c.p.hub, c.p.hardwareIdentifier); },
                  "CommandThread::run, command == %1, hardwareIdentifier == 0x%2, "
                  "!Assistant::validateHardwareIdentifier(hardwareIdentifier)",
                  [](const Check& c) { return arguments(c.command, hex(c.p.hardwareIdentifier)); }};

const CheckRule S{[](const Check& c) { return Assistant::validateSwitchHardwareIdentifier(c.p.hardwareIdentifier); },
                  "CommandThread::run, command == %1, hardwareIdentifier == 0x%2, "
                  "!Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)",
                  [](const Check& c) { return arguments(c.command, hex(c.p.hardwareIdentifier)); }};

// Takes its arguments from I, since both texts need the same two values, and therefore has to stay
// below it.
const CheckRule R{[](const Check& c) { return Assistant::validateReceiverHardwareIdentifier(c.p.hardwareIdentifier); },
                  "CommandThread::run, command == %1, hardwareIdentifier == 0x%2, "
                  "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)",
                  I.arguments};

// The rate command's own wording of the receiver check, which clients already know.
const CheckRule R2{R.holds,
                   "CommandThread::run command == %1, hardwareIdentifier == 0x%2, "
                   "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)",
                   I.arguments};

const CheckRule Ro{[](const Check& c) { return c.p.row < Hardware::Switch::Property::Rows; },
                   "CommandThread::run, command == %1, row == %2, row >= Hardware::Switch::Property::Rows",
                   [](const Check& c) { return arguments(c.command, c.p.row); }};

// Judges the relay number alone, for the form of swConfigure that names no switch. Where a switch
// is named, SR replaces it and judges the relay together with that switch.
const CheckRule Re{[](const Check& c) { return Assistant::validateSwitchRelay(c.p.relay); },
                   "CommandThread::run, command == %1, relay == %2, !Assistant::validateSwitchRelay(relay)",
                   [](const Check& c) { return arguments(c.command, c.p.relay); }};

const CheckRule SR{
    [](const Check& c) { return Assistant::validateSwitchHardwareIdentifierRelay(c.p.hardwareIdentifier, c.p.relay); },
    "CommandThread::run, command == %1, hardwareIdentifier == 0x%2, relay == %3, "
    "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)",
    [](const Check& c) { return arguments(c.command, hex(c.p.hardwareIdentifier), c.p.relay); }};

const CheckRule O{[](const Check& c) {
                      const quint8 block = Assistant::switchHardwareIdentifierToBlock(c.p.hardwareIdentifier);
                      // The bound is tested first, so a block number of 2 or more fails the rule
                      // without being used as an index into Offs.
                      return block < 2 && Hardware::Switch::Property::Offs[block];
                  },
                  "CommandThread::run, command == %1, block == %2, !Hardware::Switch::Property::Offs[block]",
                  [](const Check& c) {
                      return arguments(c.command, Assistant::switchHardwareIdentifierToBlock(c.p.hardwareIdentifier));
                  }};

// The word field is a voltage index here and a sample count in N; what the number means is decided
// by the rule and the operation in the table row.
const CheckRule V{[](const Check& c) { return Assistant::validateVoltageIndex(c.p.word); },
                  "CommandThread::run, command == %1, voltageIndex == %2, "
                  "!Assistant::validateVoltageIndex(voltageIndex)",
                  [](const Check& c) { return arguments(c.command, c.p.word); }};

// Both ends matter: a count of 0 is refused as well as one above the maximum, while the maximum
// itself is accepted.
const CheckRule N{[](const Check& c) { return c.p.word != 0 && c.p.word <= Hardware::Receiver::Property::MaxSamples; },
                  "CommandThread::run, command == %1, samples == %2, "
                  "0 == samples || samples > Hardware::Receiver::Property::MaxSamples",
                  [](const Check& c) { return arguments(c.command, c.p.word); }};

} // namespace

// One form of a command. Two forms may share a name only if their sizes differ, because the byte
// count is all that tells them apart.
struct CommandThread::Command
{
    QByteArray name;
    // In the order in which the values lie in the parameter block; readParameters walks this list
    // while it reads.
    std::vector<Field> fields;
    std::vector<const CheckRule*> checks;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get all
    // they need through the three arguments. False means that the operation failed, and the
    // outcome is then dropped.
    bool (*operation)(CommandThread& thread, const Parameters& parameters, Outcome& outcome);
    Settle settle;
    // In milliseconds, and without effect when settle is Never.
    quint16 settleTime;
    // Whether the task's own pause follows the operation; smRead and smWrite do without it.
    bool pause;
    // The start of the size diagnostic, as clients know it for each command.
    const char* sizePlace = "CommandThread::run";

    // The exact length the parameter block must have. For rxWrite it is 1 + 4 = 5 bytes, and for a
    // command without fields 0.
    int size() const
    {
        int bytes = 0;
        for (Field field : fields)
            bytes += fieldSize(field);
        return bytes;
    }
};

CommandThread::CommandThread(const CommandTask& task, QObject* parent)
    : Worker(task, parent)
{
}

// The table is built at the first call and then shared, unchanged, by all command workers, so
// pointers to its rows stay valid between the steps. Being written inside a member function, the
// lambdas have a member's access to the thread they are given.
const std::vector<CommandThread::Command>& CommandThread::commands()
{
    using F = Field;
    using P = Parameters;
    using T = CommandThread;
    using Out = Outcome;
    constexpr Settle NoSettle = Settle::Never;
    constexpr bool Pause = true;
    constexpr bool NoPause = false;

    static const std::vector<Command> table{
        {"hardResponse", {F::Hub, F::HardwareIdentifier}, {&H, &I},
         [](T& t, const P& p, Out&) { return t.hardResponse(p.hub, p.hardwareIdentifier); }, NoSettle, 0, Pause},
        {"softResponse", {F::Hub, F::HardwareIdentifier}, {&H, &I},
         [](T& t, const P& p, Out& o) {
             // A module that stays silent is a result, not an error: the text is then 0 and the
             // operation still succeeds. Only a false from the call itself fails the command.
             bool answered = false;
             if (!t.softResponse(p.hub, p.hardwareIdentifier, answered))
                 return false;
             o.result = QString::number(answered ? 1 : 0);
             return true;
         },
         NoSettle, 0, Pause},
        {"info", {F::Hub, F::HardwareIdentifier}, {&H, &I},
         [](T& t, const P& p, Out& o) {
             quint16 firmware = 0;
             if (!t.info(p.hub, p.hardwareIdentifier, firmware))
                 return false;
             o.result = QString::number(firmware);
             return true;
         },
         NoSettle, 0, Pause},
        {"smCharge", {F::Hub, F::Flag}, {&H}, [](T& t, const P& p, Out&) { return t.smCharge(p.hub, p.flag); },
         NoSettle, 0, Pause},
        {"smReset", {F::Hub}, {&H}, [](T& t, const P& p, Out&) { return t.smReset(p.hub); }, NoSettle, 0, Pause},
        {"smSupplyVoltage", {F::Hub}, {&H},
         [](T& t, const P& p, Out& o) {
             float externalSupplyVoltage = 0;
             float internalSupplyVoltage = 0;
             bool circuitBreaker = false;
             bool batteryCharge = false;
             if (!t.smSupplyVoltage(p.hub, externalSupplyVoltage, internalSupplyVoltage, circuitBreaker, batteryCharge))
                 return false;
             o.result = supplyText(p.hub, externalSupplyVoltage, internalSupplyVoltage, circuitBreaker, batteryCharge);
             return true;
         },
         NoSettle, 0, Pause},
        {"smRead", {F::Hub, F::Flag}, {&H},
         [](T& t, const P& p, Out& o) {
             quint16 value = 0;
             if (!t.smRead(p.hub, p.flag, value))
                 return false;
             // The label is translated, so the text can differ with the installed language, while
             // the number after the colon is plain decimal.
             o.result = QStringLiteral("%1: %2").arg(p.flag ? tr("Internal") : tr("External"), QString::number(value));
             return true;
         },
         NoSettle, 0, NoPause},
        {"smWrite", {F::Hub, F::Flag, F::Word}, {&H},
         [](T& t, const P& p, Out&) { return t.smWrite(p.hub, p.flag, p.word); }, NoSettle, 0, NoPause},
        {"txSet", {F::Word}, {&V}, [](T& t, const P& p, Out& o) { return t.txSet(p.word, o.changed); },
         Settle::WhenChanged, Pauses::Transmitter, Pause},
        {"txPositive", {}, {}, [](T& t, const P&, Out&) { return t.txPositive(); }, NoSettle, 0, Pause},
        {"txNegative", {}, {}, [](T& t, const P&, Out&) { return t.txNegative(); }, NoSettle, 0, Pause},
        {"txDischarge", {}, {}, [](T& t, const P&, Out&) { return t.txDischarge(); }, NoSettle, 0, Pause},
        {"txStop", {}, {}, [](T& t, const P&, Out&) { return t.txStop(); }, NoSettle, 0, Pause},
        {"txRead", {}, {},
         [](T& t, const P&, Out& o) {
             quint16 value = 0;
             if (!t.txRead(value))
                 return false;
             o.result = QString::number(value);
             return true;
         },
         NoSettle, 0, Pause},
        {"txWrite", {F::Word}, {}, [](T& t, const P& p, Out&) { return t.txWrite(p.word); }, NoSettle, 0, Pause},
        {"tcSet", {F::Flag}, {}, [](T& t, const P& p, Out& o) { return t.tcSet(p.flag, o.changed); },
         Settle::WhenChanged, Pauses::Transmitter, Pause},
        {"tcPositive", {}, {}, [](T& t, const P&, Out&) { return t.tcPositive(); }, NoSettle, 0, Pause},
        {"tcNegative", {}, {}, [](T& t, const P&, Out&) { return t.tcNegative(); }, NoSettle, 0, Pause},
        {"tcStop", {}, {}, [](T& t, const P&, Out&) { return t.tcStop(); }, NoSettle, 0, Pause},
        // Without a switch named, the relay chooses it.
        {"swConfigure", {F::Hub, F::Row, F::Relay}, {&H, &Ro, &Re},
         [](T& t, const P& p, Out&) { return t.swConfigure(p.hub, p.row, p.relay); }, NoSettle, 0, Pause},
        {"swConfigure", {F::Hub, F::HardwareIdentifier, F::Row, F::Relay}, {&H, &S, &Ro, &SR},
         [](T& t, const P& p, Out&) { return t.swConfigure(p.hub, p.hardwareIdentifier, p.row, p.relay); }, NoSettle, 0,
         Pause},
        {"swOff", {F::Hub, F::HardwareIdentifier, F::Row}, {&H, &S, &Ro, &O},
         [](T& t, const P& p, Out&) { return t.swOff(p.hub, p.hardwareIdentifier, p.row); }, NoSettle, 0, Pause},
        {"swAMOff", {F::Hub, F::Row}, {&H, &Ro}, [](T& t, const P& p, Out&) { return t.swAMOff(p.hub, p.row); },
         NoSettle, 0, Pause},
        {"swBNOff", {F::Hub, F::Row}, {&H, &Ro}, [](T& t, const P& p, Out&) { return t.swBNOff(p.hub, p.row); },
         NoSettle, 0, Pause},
        {"swApply", {F::Hub}, {&H}, [](T& t, const P& p, Out&) { return t.swApply(p.hub); }, NoSettle, 0, Pause},
        {"swApply", {F::Hub, F::HardwareIdentifier}, {&H, &S},
         [](T& t, const P& p, Out&) { return t.swApply(p.hub, p.hardwareIdentifier); }, NoSettle, 0, Pause},
        {"swReset", {F::Hub}, {&H}, [](T& t, const P& p, Out&) { return t.swReset(p.hub); }, NoSettle, 0, Pause},
        {"swReset", {F::Hub, F::HardwareIdentifier}, {&H, &S},
         [](T& t, const P& p, Out&) { return t.swReset(p.hub, p.hardwareIdentifier); }, NoSettle, 0, Pause},
        {"rxSet", {F::HardwareIdentifier, F::Flag}, {&R},
         [](T& t, const P& p, Out&) { return t.rxSet(p.hardwareIdentifier, p.flag); }, NoSettle, 0, Pause,
         "CommandThread:run"},
        {"rxRate", {F::HardwareIdentifier, F::Flag}, {&R2},
         [](T& t, const P& p, Out& o) { return t.rxRate(p.hardwareIdentifier, p.flag, o.changed); },
         Settle::WhenChanged, Pauses::Rate, Pause},
        {"rxRate500", {F::HardwareIdentifier}, {&R},
         [](T& t, const P& p, Out& o) { return t.rxRate500(p.hardwareIdentifier, o.changed); }, Settle::WhenChanged,
         Pauses::Rate, Pause},
        {"rxSwap", {F::HardwareIdentifier, F::Flag}, {&R},
         [](T& t, const P& p, Out&) { return t.rxSwap(p.hardwareIdentifier, p.flag); }, NoSettle, 0, Pause},
        {"rxOff", {F::HardwareIdentifier, F::Flag}, {&R},
         [](T& t, const P& p, Out&) { return t.rxOff(p.hardwareIdentifier, p.flag); }, NoSettle, 0, Pause},
        {"rxStart", {F::Word}, {&N}, [](T& t, const P& p, Out&) { return t.rxStart(p.word); }, NoSettle, 0, Pause},
        {"rxStop", {}, {}, [](T& t, const P&, Out&) { return t.rxStop(); }, NoSettle, 0, Pause},
        {"rxRead", {F::HardwareIdentifier}, {&R},
         [](T& t, const P& p, Out& o) {
             quint32 value = 0;
             if (!t.rxRead(p.hardwareIdentifier, value))
                 return false;
             o.result = wordText(value);
             return true;
         },
         NoSettle, 0, Pause},
        {"rxWrite", {F::HardwareIdentifier, F::Long}, {&R},
         [](T& t, const P& p, Out&) { return t.rxWrite(p.hardwareIdentifier, p.value); }, Settle::Always, 100, Pause},
    };
    return table;
}

// Refuses only an empty name. A name that is merely unknown passes here and is dealt with in
// procedure.
bool CommandThread::validateTask()
{
    if (!m_task.command().isEmpty())
        return true;
    return acceptTask(QStringLiteral("CommandThread::validateTask, m_commandTask.command().isEmpty()"));
}

bool CommandThread::procedure()
{
    // A list, because one name can have several forms; swApply, for example, has one of 1 byte and
    // one of 2.
    std::vector<const Command*> forms;
    for (const Command& command : commands()) {
        if (command.name == m_task.command())
            forms.push_back(&command);
    }
    // A name outside the table is answered with an empty result and sends nothing.
    if (forms.empty())
        return true;
    const Command* command = nullptr;
    Parameters parameters;
    // The order is fixed: command is null until checkSize has matched a form, the rules need
    // decoded values, and the module is addressed only after all of them have been looked at.
    return checkSize(forms, command) && readParameters(*command, parameters)
           && checkParameters(*command, parameters) && carryOut(*command, parameters);
}

// Sets command only when a form matches. The caller dereferences it right after success, so the
// path without a match has to end in false from acceptTask.
bool CommandThread::checkSize(const std::vector<const Command*>& forms, const Command*& command)
{
    const int size = m_task.parameters().size();
    QStringList conditions;
    for (const Command* form : forms) {
        if (form->size() == size) {
            command = form;
            return true;
        }
        // Collects one condition per form, so that the diagnostic lists every accepted size. Five
        // bytes for swApply give "parametersSize != 1 && parametersSize != 2".
        conditions.append(QStringLiteral("parametersSize != %1").arg(form->size()));
    }
    return acceptTask(QStringLiteral("%1, command == %2, parametersSize == %3, %4")
                          .arg(QLatin1String(forms.front()->sizePlace), commandName(), QString::number(size),
                               conditions.join(QStringLiteral(" && "))));
}

// Reads without looking at ranges; that is left to the rules. It relies on checkSize having
// matched the block's length to this row.
bool CommandThread::readParameters(const Command& command, Parameters& parameters)
{
    QDataStream stream(m_task.parameters());
    // Has to come before the first read, because the byte order of words and longs is a setting of
    // the stream.
    Customize::customizeDataStream(&stream);
    for (Field field : command.fields) {
        switch (field) {
        case Field::Hub:
            parameters.hub = readByte(stream);
            break;
        case Field::HardwareIdentifier:
            parameters.hardwareIdentifier = readByte(stream);
            break;
        case Field::Row:
            parameters.row = readByte(stream);
            break;
        case Field::Relay:
            parameters.relay = readByte(stream);
            break;
        case Field::Flag:
            // Any byte other than 0 counts as true, so 1 and 255 mean the same.
            parameters.flag = readByte(stream) != 0;
            break;
        case Field::Word:
            parameters.word = readWord(stream);
            break;
        case Field::Long:
            stream >> parameters.value;
            break;
        }
    }
    // The size is checked against the fields, so the bytes are all there.
    return stream.status() == QDataStream::Ok;
}

// Runs after the whole block is decoded, since some rules combine fields: SR needs the identifier
// and the relay together.
bool CommandThread::checkParameters(const Command& command, const Parameters& parameters)
{
    return acceptTask(TaskRules::violation(command.checks, Check{commandName(), parameters}));
}

bool CommandThread::carryOut(const Command& command, const Parameters& parameters)
{
    Outcome outcome;
    // A failed operation ends here, before the waits and before a result is put into the report.
    if (!command.operation(*this, parameters, outcome))
        return false;
    // The rxWrite row waits its 100 ms each time. The WhenChanged rows, such as txSet, skip the
    // wait when the operation found nothing to change, which keeps repeated commands quick.
    if (command.settle == Settle::Always || (command.settle == Settle::WhenChanged && outcome.changed))
        delay(command.settleTime);
    if (command.pause)
        delay(m_task.pause());
    // Set last, so the result enters the report only after the module has had its settling time
    // and pause.
    m_report.setResult(outcome.result);
    return true;
}

// Latin-1 gives every byte a character, so even a name with odd bytes can be shown in a
// diagnostic.
QString CommandThread::commandName() const
{
    return QString::fromLatin1(m_task.command());
}
