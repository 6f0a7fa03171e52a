/*
 * Turns operations on the modules into commands on the CAN bus and decodes what comes back.
 * Commands that may be answered run through exchange(), which takes the reply code, length and
 * time-out from the Commands table, draws a command identifier, sends and waits. Set forms repeat
 * the single-module form and stop at the first failure, so modules handled before it keep their
 * new setting. Samples take another path: rxStart() broadcasts, then rxGet() polls the frame
 * buffer, rxTake() picks out and decodes samples, and rxConvert() scales them by the factors in
 * Factors. The identifier counter is shared by all threads of this class.
 */
#include "hardware/ModuleThread.h"

#include "hardware/Assistant.h"
#include "hardware/Commands.h"
#include "hardware/Factors.h"
#include "hardware/FrameIdentifier.h"
#include "hardware/Hardware.h"
#include "hardware/Hex.h"
#include "hardware/ReceiversData.h"
#include "hardware/Sensors.h"
#include "hardware/ShortCircuit.h"
#include "hardware/Support.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <atomic>
#include <cstring>

namespace {
// Holds the identifier drawn last, for the whole process. The first draw gives 1, not 0.
std::atomic<quint8> commandIdentifier{0};
// The counter wraps after this value, so 255 is not drawn: 253, 254, 0, 1.
constexpr quint8 LastCommandIdentifier = 254;

namespace General = Hardware::General;
namespace SupplyManager = Hardware::SupplyManager;
namespace Transmitter = Hardware::Transmitter;
namespace TransmitterController = Hardware::TransmitterController;
namespace Switch = Hardware::Switch;
namespace Receiver = Hardware::Receiver;

constexpr quint8 SupplyManagerIdentifier = SupplyManager::Property::HardwareIdentifier;
constexpr quint8 TransmitterIdentifier = Transmitter::Property::HardwareIdentifier;
// The same number is the LH transceiver on further hubs, so the controller's commands below are
// addressed to the main unit alone.
constexpr quint8 ControllerIdentifier = TransmitterController::Property::HardwareIdentifier;
constexpr quint8 BroadcastIdentifier = Receiver::Property::BroadcastHardwareIdentifier;
using Hardware::Hubs::MainUnit;

// In mV, like the converted samples it is compared with.
constexpr float InputVoltageLimit = Receiver::InputVoltage::Property::Limit;
// One message code byte and the three bytes of the raw value.
constexpr int SampleLength = 4;

// Numbers travel big-endian; a reply has the length its wait asked for.
template <typename T>
QByteArray bigEndian(T value)
{
    // The type of the argument sets the length of the payload: quint16 300 gives 01 2C, quint32
    // 300 gives 00 00 01 2C. Callers must pass the exact width the command expects.
    QByteArray bytes(int(sizeof(T)), '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Reads sizeof(T) bytes without a length check, so T must not be wider than the reply length in
// the command's table row.
template <typename T>
T fromBigEndian(const QByteArray& bytes)
{
    return qFromBigEndian<T>(bytes.constData());
}

QByteArray byte(quint8 value)
{
    return QByteArray(1, char(value));
}

// Encodes a switch setting as one byte, 1 or 0; the counterpart for replies is flagOf().
QByteArray flag(bool value)
{
    return byte(value ? 1 : 0);
}

// The set flags and the supply manager's readings: any byte but 0 is true.
bool flagOf(const QByteArray& reply)
{
    return reply.at(0) != 0;
}

// Bytes 1 to 3 of a sample, bit 23 being the sign.
int signed24(const QByteArray& sample)
{
    // The casts to quint8 matter: char may be signed, and a byte such as 0xFE would otherwise
    // extend its sign over the higher bytes. Example: FF FF FE gives 0xFFFFFE = 16777214, bit 23
    // is set, and subtracting 16777216 leaves -2. The range is -8388608 to 8388607.
    const int value = (quint8(sample.at(1)) << 16) | (quint8(sample.at(2)) << 8) | quint8(sample.at(3));
    return (value & 0x800000) != 0 ? value - 0x1000000 : value;
}

} // namespace

// The identifier is passed to the wait along with the reply code, which tells the reply to this
// command from a late one to an earlier command. It repeats after 255 draws.
quint8 ModuleThread::newCommandIdentifier() const
{
    // A dropped worker may still draw identifiers while the current one does: advance atomically.
    quint8 previous = commandIdentifier.load();
    quint8 next;
    // When another thread got in between, the exchange fails and loads the current value into
    // previous, so next has to be worked out again inside the loop.
    do {
        next = previous == LastCommandIdentifier ? 0 : quint8(previous + 1);
    } while (!commandIdentifier.compare_exchange_weak(previous, next));
    return next;
}

// One command and, where the table has one, its reply. The last three arguments are optional.
// Without answered, a missing reply is a failure; with it, the call returns true and answered
// tells whether a reply arrived, so false then means that sending failed. reply is written only
// when a reply arrived and otherwise keeps its old content.
bool ModuleThread::exchange(quint8 hub, quint8 hardwareIdentifier, quint8 command, const QByteArray& data,
                           QByteArray* reply, bool* answered, quint8* commandIdentifier)
{
    const Commands::Command* row = Commands::find(command);
    Q_ASSERT(row != nullptr);
    const quint8 identifier = newCommandIdentifier();
    // Set before sending, so a caller can quote the identifier in its error text whatever happens
    // next.
    if (commandIdentifier != nullptr)
        *commandIdentifier = identifier;
    if (answered != nullptr)
        *answered = false;
    if (!sendCommand(hub, hardwareIdentifier, command, identifier, data))
        return false;
    // With no reply to wait for, true says only that the frame was sent. answered stays false
    // here.
    if (row == nullptr || row->timeOut == Commands::NoReply)
        return true;
    QByteArray payload(row->replyLength, '\0');
    // A failed wait leaves its text in m_error. Where silence is an allowed outcome the earlier
    // text is put back below, so that a later failure is not reported with a stale cause.
    const QString before = m_error;
    const bool arrived = waitMessage(hub, hardwareIdentifier, row->reply, identifier, row->timeOut, payload);
    if (arrived && reply != nullptr)
        *reply = payload;
    if (answered == nullptr)
        return arrived;
    *answered = arrived;
    if (!arrived)
        m_error = before;
    return true;
}

// Single-module operations.

bool ModuleThread::hardResponse(quint8 hub, quint8 hardwareIdentifier)
{
    // The soft ping, with the silence worded as a module that does not respond.
    bool answered = false;
    quint8 identifier = 0;
    if (!exchange(hub, hardwareIdentifier, General::Command::Ping, {}, nullptr, &answered, &identifier))
        return false;
    if (answered)
        return true;
    // Has to come after exchange(), which restored m_error because answered was passed.
    m_error = Hardware::ServerSide::Error::DeviceDoesNotRespond()
              + QStringLiteral("\nUsualThread::hardResponse, hub == %1, hardwareIdentifier == 0x%2, "
                               "commandIdentifier == 0x%3, !waitMessage(hub, hardwareIdentifier, "
                               "Hardware::General::Message::RePing, commandIdentifier, "
                               "Hardware::Property::SoftTimeout)\n")
                    .arg(hub)
                    .arg(hex(hardwareIdentifier), hex(identifier))
              + Hardware::DeviceInfo::longName(hub, hardwareIdentifier);
    return false;
}

// True means the ping went out; whether the module is there is in answered alone.
bool ModuleThread::softResponse(quint8 hub, quint8 hardwareIdentifier, bool& answered)
{
    return exchange(hub, hardwareIdentifier, General::Command::Ping, {}, nullptr, &answered);
}

bool ModuleThread::info(quint8 hub, quint8 hardwareIdentifier, quint16& firmware)
{
    QByteArray reply;
    if (!exchange(hub, hardwareIdentifier, General::Command::Firmware, {}, &reply))
        return false;
    firmware = fromBigEndian<quint16>(reply);
    return true;
}

// A supply manager that does not answer is tolerated: passing answered keeps silence from failing
// the call, and the result is then dropped. True therefore does not prove that charging was
// switched.
bool ModuleThread::smCharge(quint8 hub, bool on)
{
    bool answered = false;
    return exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMSetC, flag(on), nullptr, &answered);
}

bool ModuleThread::smReset(quint8 hub)
{
    return exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMReset, {});
}

// Four readings in a row, each stored in Sensors as soon as it is known. On failure the readings
// already taken stay stored and the remaining arguments are untouched. The breaker is read on the
// main unit only; for any other hub circuitBreaker keeps the value the caller gave it.
bool ModuleThread::smSupplyVoltage(quint8 hub, float& externalSupplyVoltage, float& internalSupplyVoltage,
                                  bool& circuitBreaker, bool& batteryCharge)
{
    Sensors* sensors = Sensors::instance();
    // Must precede the first reading, since it would otherwise act on values stored further down.
    sensors->reset(hub);
    QByteArray reply;
    if (!exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMExt, {}, &reply))
        return false;
    externalSupplyVoltage = float(fromBigEndian<quint16>(reply));
    sensors->setExternalSupplyVoltage(hub, externalSupplyVoltage);

    if (!exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMInt, {}, &reply))
        return false;
    internalSupplyVoltage = float(fromBigEndian<quint16>(reply));
    sensors->setInternalSupplyVoltage(hub, internalSupplyVoltage);

    // A supply manager that ignores these two reads as a closed breaker and a charging battery.
    bool answered = false;
    if (hub == MainUnit) {
        if (!exchange(MainUnit, SupplyManagerIdentifier, SupplyManager::Command::SMFuse, {}, &reply, &answered))
            return false;
        // The order of the operands matters: without an answer reply still holds the two bytes of
        // the internal voltage, and they must not be read as a flag.
        circuitBreaker = !answered || flagOf(reply);
        sensors->setCircuitBreaker(MainUnit, circuitBreaker);
    }
    if (!exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMGetC, {}, &reply, &answered))
        return false;
    batteryCharge = !answered || flagOf(reply);
    sensors->setBatteryCharge(hub, batteryCharge);
    return true;
}

bool ModuleThread::smRead(quint8 hub, bool internal, quint16& value)
{
    QByteArray reply;
    if (!exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMRead, flag(internal), &reply))
        return false;
    value = fromBigEndian<quint16>(reply);
    return true;
}

// Payload of three bytes, the selector first: internal with value 300 is sent as 01 01 2C.
bool ModuleThread::smWrite(quint8 hub, bool internal, quint16 value)
{
    return exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMWrite, flag(internal) + bigEndian(value));
}

bool ModuleThread::txSet(quint16 voltageIndex, bool& changed)
{
    // Before anything goes out: a short-circuit failure after the test-pulse index is worded as a short circuit.
    ShortCircuit::instance()->setShortCircuit(voltageIndex == Transmitter::Property::MinVoltageIndex);
    QByteArray reply;
    // The short-circuit mark set above stays as it is even if this command fails; the next txSet()
    // decides it anew. changed is written only after a reply.
    if (!exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TSet, bigEndian(voltageIndex), &reply))
        return false;
    changed = flagOf(reply);
    return true;
}

bool ModuleThread::txPositive()
{
    return exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TAB, {});
}

bool ModuleThread::txNegative()
{
    return exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TBA, {});
}

// Nobody waits for this command's reply, so success means sent, not discharged.
bool ModuleThread::txDischarge()
{
    return exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TDischarge, {});
}

bool ModuleThread::txStop()
{
    return exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TStop, {});
}

bool ModuleThread::txRead(quint16& value)
{
    QByteArray reply;
    if (!exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TRead, {}, &reply))
        return false;
    value = fromBigEndian<quint16>(reply);
    return true;
}

bool ModuleThread::txWrite(quint16 value)
{
    return exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TWrite, bigEndian(value));
}

bool ModuleThread::tcSet(bool on, bool& changed)
{
    QByteArray reply;
    if (!exchange(MainUnit, ControllerIdentifier, TransmitterController::Command::TCSet, flag(on), &reply))
        return false;
    changed = flagOf(reply);
    return true;
}

bool ModuleThread::tcPositive()
{
    return exchange(MainUnit, ControllerIdentifier, TransmitterController::Command::TCAB, {});
}

bool ModuleThread::tcNegative()
{
    return exchange(MainUnit, ControllerIdentifier, TransmitterController::Command::TCBA, {});
}

bool ModuleThread::tcStop()
{
    return exchange(MainUnit, ControllerIdentifier, TransmitterController::Command::TCStop, {});
}

bool ModuleThread::swConfigure(quint8 hub, quint8 hardwareIdentifier, quint8 line, quint8 relay)
{
    return exchange(hub, hardwareIdentifier, Switch::Command::SCfg, byte(line) + byte(relay));
}

// Whether a block accepts this command at all is in Switch::Property::Offs; nothing is checked
// here.
bool ModuleThread::swOff(quint8 hub, quint8 hardwareIdentifier, quint8 line)
{
    return exchange(hub, hardwareIdentifier, Switch::Command::SOff, byte(line));
}

bool ModuleThread::swAMOff(quint8 hub, quint8 line)
{
    return swOff(hub, Switch::Property::HardwareIdentifiers[0], line);
}

bool ModuleThread::swBNOff(quint8 hub, quint8 line)
{
    return swOff(hub, Switch::Property::HardwareIdentifiers[1], line);
}

bool ModuleThread::swApply(quint8 hub, quint8 hardwareIdentifier)
{
    return exchange(hub, hardwareIdentifier, Switch::Command::SApply, {});
}

bool ModuleThread::swReset(quint8 hub, quint8 hardwareIdentifier)
{
    return exchange(hub, hardwareIdentifier, Switch::Command::SReset, {});
}

bool ModuleThread::rxRate(quint8 hardwareIdentifier, bool sixtySamplesPerSecond, bool& changed)
{
    QByteArray reply;
    if (!exchange(MainUnit, hardwareIdentifier, Receiver::Command::RRate, flag(sixtySamplesPerSecond), &reply))
        return false;
    changed = flagOf(reply);
    return true;
}

bool ModuleThread::rxRate500(quint8 hardwareIdentifier, bool& changed)
{
    // The rate byte has a third value beside the 0 and 1 that rxRate() sends through flag().
    constexpr quint8 FiveHundredSamplesPerSecond = 2;
    QByteArray reply;
    if (!exchange(MainUnit, hardwareIdentifier, Receiver::Command::RRate, byte(FiveHundredSamplesPerSecond), &reply))
        return false;
    changed = flagOf(reply);
    return true;
}

bool ModuleThread::rxSwap(quint8 hardwareIdentifier, bool swap)
{
    return exchange(MainUnit, hardwareIdentifier, Receiver::Command::RSwap, flag(swap));
}

// Returns true without sending when the command is not supported, so callers such as rxSet() need
// no check of their own.
bool ModuleThread::rxOff(quint8 hardwareIdentifier, bool off)
{
    // Receivers that do not know ROff would leave it unanswered.
    if (!Support::instance()->ROff())
        return true;
    return exchange(MainUnit, hardwareIdentifier, Receiver::Command::ROff, flag(off));
}

// Skips the Support check of rxOff() on purpose of asking: an answer shows that the receiver knows
// the command. It sends the off flag as 0, so a receiver that obeys is not turned off by the
// question.
bool ModuleThread::rxProbeOff(quint8 hardwareIdentifier, bool& answered)
{
    return exchange(MainUnit, hardwareIdentifier, Receiver::Command::ROff, flag(false), nullptr, &answered);
}

bool ModuleThread::rxSet(quint8 hardwareIdentifier, bool on)
{
    if (!exchange(MainUnit, hardwareIdentifier, Receiver::Command::RSet, flag(on)))
        return false;
    // Input voltage receivers take a second command with the opposite sense: on = true sends RSet
    // 1 and then ROff 0. If the second one fails, the first has already taken effect.
    if (!Assistant::validateInputVoltageReceiverHardwareIdentifier(hardwareIdentifier))
        return true;
    return rxOff(hardwareIdentifier, !on);
}

// A broadcast has no single module to wait for, hence sendCommand() directly instead of
// exchange(). 500 samples travel as 01 F4.
bool ModuleThread::rxStart(quint16 samples)
{
    return sendCommand(MainUnit, BroadcastIdentifier, Receiver::Command::RStart, bigEndian(samples));
}

bool ModuleThread::rxStop()
{
    return sendCommand(MainUnit, BroadcastIdentifier, Receiver::Command::RStop, {});
}

bool ModuleThread::rxRead(quint8 hardwareIdentifier, quint32& value)
{
    QByteArray reply;
    if (!exchange(MainUnit, hardwareIdentifier, Receiver::Command::RRead, {}, &reply))
        return false;
    value = fromBigEndian<quint32>(reply);
    return true;
}

bool ModuleThread::rxWrite(quint8 hardwareIdentifier, quint32 value)
{
    return exchange(MainUnit, hardwareIdentifier, Receiver::Command::RWrite, bigEndian(value));
}

bool ModuleThread::readReceiverFactor(quint8 hardwareIdentifier, float& factor)
{
    bool answered = false;
    quint32 word = 0;
    // The ping comes first so that an absent receiver ends here without an error text of its own,
    // whereas an unanswered rxRead() would leave one.
    if (!(softResponse(MainUnit, hardwareIdentifier, answered) && answered && rxRead(hardwareIdentifier, word)))
        return false;
    // The word holds the bit pattern of a float, not a number to convert: 0x3F800000 becomes 1.0.
    // factor is overwritten even when the value proves unusable, so the caller must go by the
    // return value.
    std::memcpy(&factor, &word, sizeof factor);
    return Factors::usable(factor);
}

// Set forms.

bool ModuleThread::hardResponse(quint8 hub, const QSet<quint8>& hardwareIdentifiers)
{
    for (const quint8 hardwareIdentifier : hardwareIdentifiers) {
        if (!hardResponse(hub, hardwareIdentifier))
            return false;
    }
    return true;
}

// On false the set holds only the modules that answered before sending failed; the rest were not
// asked.
bool ModuleThread::softResponse(quint8 hub, const QSet<quint8>& hardwareIdentifiers, QSet<quint8>& answered)
{
    answered.clear();
    for (const quint8 hardwareIdentifier : hardwareIdentifiers) {
        bool answer = false;
        if (!softResponse(hub, hardwareIdentifier, answer))
            return false;
        if (answer)
            answered.insert(hardwareIdentifier);
    }
    return true;
}

// Finds the block whose relay range holds the relay and configures that one only: relay 30 lies in
// 25 to 49, so it goes to the second block. A relay that fits no block gives false with nothing
// sent.
bool ModuleThread::swConfigure(quint8 hub, quint8 line, quint8 relay)
{
    for (const quint8 hardwareIdentifier : Assistant::switchesHardwareIdentifiers()) {
        if (Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay))
            return swConfigure(hub, hardwareIdentifier, line, relay);
    }
    return false;
}

// The blocks are applied one after the other; if the first fails, the second is not asked.
bool ModuleThread::swApply(quint8 hub)
{
    for (const quint8 hardwareIdentifier : Switch::Property::HardwareIdentifiers) {
        if (!swApply(hub, hardwareIdentifier))
            return false;
    }
    return true;
}

bool ModuleThread::swReset(quint8 hub)
{
    for (const quint8 hardwareIdentifier : Switch::Property::HardwareIdentifiers) {
        if (!swReset(hub, hardwareIdentifier))
            return false;
    }
    return true;
}

bool ModuleThread::rxSet(const QSet<quint8>& hardwareIdentifiers, bool on)
{
    for (const quint8 hardwareIdentifier : hardwareIdentifiers) {
        if (!rxSet(hardwareIdentifier, on))
            return false;
    }
    return true;
}

bool ModuleThread::rxRate(const QSet<quint8>& hardwareIdentifiers, bool sixtySamplesPerSecond, bool& changed)
{
    changed = false;
    for (const quint8 hardwareIdentifier : hardwareIdentifiers) {
        bool receiverChanged = false;
        if (!rxRate(hardwareIdentifier, sixtySamplesPerSecond, receiverChanged))
            return false;
        // True as soon as one receiver reports a change, and later receivers cannot clear it.
        changed = changed || receiverChanged;
    }
    return true;
}

bool ModuleThread::rxSwap(const QSet<quint8>& hardwareIdentifiers, bool swap)
{
    for (const quint8 hardwareIdentifier : hardwareIdentifiers) {
        if (!rxSwap(hardwareIdentifier, swap))
            return false;
    }
    return true;
}

// Samples.

bool ModuleThread::rxConvert(quint8 hardwareIdentifier, int raw, float& value)
{
    float factor = 0.0f;
    if (!Factors::instance()->hardwareIdentifierFactor(hardwareIdentifier, factor)) {
        m_error = Hardware::ServerSide::Error::InitializationError()
                  + QStringLiteral("\nUsualThread::rxConvert, hardwareIdentifier == 0x%1, "
                                   "!Factors::instance()->hardwareIdentifierFactor(hardwareIdentifier, factor)\n")
                        .arg(hex(hardwareIdentifier))
                  + Hardware::DeviceInfo::longName(MainUnit, hardwareIdentifier);
        return false;
    }
    float converted = float(raw) * factor;
    if (Assistant::validateInputVoltageReceiverHardwareIdentifier(hardwareIdentifier)) {
        // Only input voltages are limited; the output current passes unlimited. Example: raw 50000
        // with a factor of 0.5 gives 25000 mV and is stored as 20000.
        if (converted > InputVoltageLimit)
            converted = InputVoltageLimit;
        else if (converted <= -InputVoltageLimit)
            converted = -InputVoltageLimit;
    }
    value = converted;
    return true;
}

bool ModuleThread::rxTake(const QList<QCanBusFrame>& frames, ReceiversData& receiversData, bool convert)
{
    for (const QCanBusFrame& frame : frames) {
        const quint8 receiver = FrameIdentifier::lowByte(frame.frameId());
        const QByteArray data = frame.payload();
        // Other traffic shares the buffer and is skipped, not treated as an error. The size is
        // tested before the first byte is read, which keeps at(0) to at(3) within the payload. A
        // frame from hub 1, module 5 has identifier 105, whose low byte is no receiver's.
        if (!Assistant::validateReceiverHardwareIdentifier(receiver) || data.size() != SampleLength
            || quint8(data.at(0)) != Receiver::Message::RSample)
            continue;
        const int raw = signed24(data);
        float value = float(raw);
        // Without convert the raw number is stored as it is. A failed conversion ends the batch,
        // and the samples added before it stay in receiversData.
        if (convert && !rxConvert(receiver, raw, value))
            return false;
        receiversData.addReceiverDatum(receiver, value);
    }
    return true;
}

// Collects samples until receiversData is full or t milliseconds have passed. The time covers the
// whole collection and is not restarted by arriving frames, so t must allow for all samples at the
// chosen rate. With t = 0 it fails before looking at the buffer.
bool ModuleThread::rxGet(ReceiversData& receiversData, quint16 t, bool convert)
{
    // Handed to full() and named in the time-out text; it keeps this value if no frames came at
    // all.
    quint8 incomplete = BroadcastIdentifier;
    QElapsedTimer time;
    time.start();
    for (;;) {
        // Gives up the processor between polls; without it an empty buffer would make this a busy
        // loop.
        QThread::msleep(1);
        if (time.elapsed() >= t)
            break;
        const QList<QCanBusFrame> frames = canBusFrameBuffer();
        if (frames.isEmpty())
            continue;
        if (!rxTake(frames, receiversData, convert))
            return false;
        // Once per batch: a receiver may still be short, or have sent one too many.
        if (receiversData.full(incomplete))
            return true;
    }
    m_error = Hardware::ServerSide::Error::CanNotReceiveFrame()
              + QStringLiteral("\nUsualThread::rxGet, t == %1, time.elapsed() >= t\n").arg(t)
              + Hardware::DeviceInfo::longName(MainUnit, incomplete);
    return false;
}
