#include "hardware/UsualThread.h"

#include "hardware/Assistant.h"
#include "hardware/Commands.h"
#include "hardware/Factors.h"
#include "hardware/FrameIdentifier.h"
#include "hardware/Functions.h"
#include "hardware/Hardware.h"
#include "hardware/Hex.h"
#include "hardware/Hubs.h"
#include "hardware/NoteBook.h"
#include "hardware/Pauses.h"
#include "hardware/ReceiversData.h"
#include "hardware/Sensors.h"
#include "hardware/Settings.h"
#include "hardware/ShortCircuit.h"
#include "hardware/Support.h"
#include "hardware/TaskRules.h"
#include "records/Report.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {
std::atomic<quint8> commandIdentifier{0};
constexpr quint8 LastCommandIdentifier = 254;
constexpr quint16 StartPause = 5;

namespace General = Hardware::General;
namespace SupplyManager = Hardware::SupplyManager;
namespace Transmitter = Hardware::Transmitter;
namespace TransmitterController = Hardware::TransmitterController;
namespace Switch = Hardware::Switch;
namespace Receiver = Hardware::Receiver;

constexpr quint8 SupplyManagerIdentifier = SupplyManager::Property::HardwareIdentifier;
constexpr quint8 TransmitterIdentifier = Transmitter::Property::HardwareIdentifier;
constexpr quint8 ControllerIdentifier = TransmitterController::Property::HardwareIdentifier;
constexpr quint8 BroadcastIdentifier = Receiver::Property::BroadcastHardwareIdentifier;
constexpr quint8 MainUnit = 0;

// Converted input voltages are limited to the receivers' range, in mV.
constexpr float InputVoltageLimit = 20000.0f;
constexpr int SampleLength = 4;
constexpr quint8 OutputCurrentReceiver = Receiver::OutputCurrent::Property::HardwareIdentifier;

// Numbers travel big-endian; a reply has the length its wait asked for.
template <typename T>
QByteArray bigEndian(T value)
{
    QByteArray bytes(int(sizeof(T)), '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

template <typename T>
T fromBigEndian(const QByteArray& bytes)
{
    return qFromBigEndian<T>(bytes.constData());
}

QByteArray byte(quint8 value)
{
    return QByteArray(1, char(value));
}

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
    const int value = (quint8(sample.at(1)) << 16) | (quint8(sample.at(2)) << 8) | quint8(sample.at(3));
    return (value & 0x800000) != 0 ? value - 0x1000000 : value;
}

} // namespace

UsualThread::UsualThread(QObject* parent)
    : Thread(parent)
{
}

void UsualThread::run()
{
    delay(StartPause);
    if (clearsNote())
        NoteBook::instance()->clear();
    m_error.clear();
    const bool twoHubs = plus();
    if (twoHubs)
        Hubs::instance()->beginTwoHubs();
    if (validateTask()) {
        report().reset();
        // The outcome rests on the error text alone: a failure without one would go out as a success.
        if (!procedure() && m_error.isEmpty())
            qWarning().noquote() << QStringLiteral("%1::run, !procedure(), m_error.isEmpty()").arg(className());
    }
    if (twoHubs)
        Hubs::instance()->endTwoHubs();
    if (!m_error.isEmpty())
        emit s_error(m_error);
    else
        emit s_report(&report());
}

QString UsualThread::className() const
{
    return QString::fromLatin1(metaObject()->className());
}

bool UsualThread::acceptTask(const QString& diagnostic)
{
    if (diagnostic.isNull())
        return true;
    m_error = Hardware::ServerSide::Error::InvalidTask() + QLatin1Char('\n') + diagnostic;
    return false;
}

bool UsualThread::delay(quint16 ms)
{
    QThread::msleep(ms);
    return true;
}

quint8 UsualThread::newCommandIdentifier() const
{
    // A dropped worker may still draw identifiers while the current one does: advance atomically.
    quint8 previous = commandIdentifier.load();
    quint8 next;
    do {
        next = previous == LastCommandIdentifier ? 0 : quint8(previous + 1);
    } while (!commandIdentifier.compare_exchange_weak(previous, next));
    return next;
}

bool UsualThread::exchange(quint8 hub, quint8 hardwareIdentifier, quint8 command, const QByteArray& data,
                           QByteArray* reply, bool* answered, quint8* commandIdentifier)
{
    const Commands::Command* row = Commands::find(command);
    Q_ASSERT(row != nullptr);
    const quint8 identifier = newCommandIdentifier();
    if (commandIdentifier != nullptr)
        *commandIdentifier = identifier;
    if (answered != nullptr)
        *answered = false;
    if (!sendCommand(hub, hardwareIdentifier, command, identifier, data))
        return false;
    if (row == nullptr || row->timeOut == Commands::NoReply)
        return true;
    QByteArray payload(row->replyLength, '\0');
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

bool UsualThread::hardResponse(quint8 hub, quint8 hardwareIdentifier)
{
    // The soft ping, with the silence worded as a module that does not respond.
    bool answered = false;
    quint8 identifier = 0;
    if (!exchange(hub, hardwareIdentifier, General::Command::Ping, {}, nullptr, &answered, &identifier))
        return false;
    if (answered)
        return true;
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

bool UsualThread::softResponse(quint8 hub, quint8 hardwareIdentifier, bool& answered)
{
    return exchange(hub, hardwareIdentifier, General::Command::Ping, {}, nullptr, &answered);
}

bool UsualThread::info(quint8 hub, quint8 hardwareIdentifier, quint16& firmware)
{
    QByteArray reply;
    if (!exchange(hub, hardwareIdentifier, General::Command::Firmware, {}, &reply))
        return false;
    firmware = fromBigEndian<quint16>(reply);
    return true;
}

bool UsualThread::smCharge(quint8 hub, bool on)
{
    bool answered = false;
    return exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMSetC, flag(on), nullptr, &answered);
}

bool UsualThread::smReset(quint8 hub)
{
    return exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMReset, {});
}

bool UsualThread::smSupplyVoltage(quint8 hub, float& externalSupplyVoltage, float& internalSupplyVoltage,
                                  bool& circuitBreaker, bool& batteryCharge)
{
    Sensors* sensors = Sensors::instance();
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
        circuitBreaker = !answered || flagOf(reply);
        sensors->setCircuitBreaker(MainUnit, circuitBreaker);
    }
    if (!exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMGetC, {}, &reply, &answered))
        return false;
    batteryCharge = !answered || flagOf(reply);
    sensors->setBatteryCharge(hub, batteryCharge);
    return true;
}

bool UsualThread::smRead(quint8 hub, bool internal, quint16& value)
{
    QByteArray reply;
    if (!exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMRead, flag(internal), &reply))
        return false;
    value = fromBigEndian<quint16>(reply);
    return true;
}

bool UsualThread::smWrite(quint8 hub, bool internal, quint16 value)
{
    return exchange(hub, SupplyManagerIdentifier, SupplyManager::Command::SMWrite, flag(internal) + bigEndian(value));
}

bool UsualThread::txSet(quint16 voltageIndex, bool& changed)
{
    // Before anything goes out: a short-circuit failure after the test-pulse index is worded as a short circuit.
    ShortCircuit::instance()->setShortCircuit(voltageIndex == Transmitter::Property::MinVoltageIndex);
    QByteArray reply;
    if (!exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TSet, bigEndian(voltageIndex), &reply))
        return false;
    changed = flagOf(reply);
    return true;
}

bool UsualThread::txPositive()
{
    return exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TAB, {});
}

bool UsualThread::txNegative()
{
    return exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TBA, {});
}

bool UsualThread::txDischarge()
{
    return exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TDischarge, {});
}

bool UsualThread::txStop()
{
    return exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TStop, {});
}

bool UsualThread::txRead(quint16& value)
{
    QByteArray reply;
    if (!exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TRead, {}, &reply))
        return false;
    value = fromBigEndian<quint16>(reply);
    return true;
}

bool UsualThread::txWrite(quint16 value)
{
    return exchange(MainUnit, TransmitterIdentifier, Transmitter::Command::TWrite, bigEndian(value));
}

bool UsualThread::tcSet(bool on, bool& changed)
{
    QByteArray reply;
    if (!exchange(MainUnit, ControllerIdentifier, TransmitterController::Command::TCSet, flag(on), &reply))
        return false;
    changed = flagOf(reply);
    return true;
}

bool UsualThread::tcPositive()
{
    return exchange(MainUnit, ControllerIdentifier, TransmitterController::Command::TCAB, {});
}

bool UsualThread::tcNegative()
{
    return exchange(MainUnit, ControllerIdentifier, TransmitterController::Command::TCBA, {});
}

bool UsualThread::tcStop()
{
    return exchange(MainUnit, ControllerIdentifier, TransmitterController::Command::TCStop, {});
}

bool UsualThread::swConfigure(quint8 hub, quint8 hardwareIdentifier, quint8 line, quint8 relay)
{
    return exchange(hub, hardwareIdentifier, Switch::Command::SCfg, byte(line) + byte(relay));
}

bool UsualThread::swOff(quint8 hub, quint8 hardwareIdentifier, quint8 line)
{
    return exchange(hub, hardwareIdentifier, Switch::Command::SOff, byte(line));
}

bool UsualThread::swAMOff(quint8 hub, quint8 line)
{
    return swOff(hub, Switch::Property::HardwareIdentifiers[0], line);
}

bool UsualThread::swBNOff(quint8 hub, quint8 line)
{
    return swOff(hub, Switch::Property::HardwareIdentifiers[1], line);
}

bool UsualThread::swApply(quint8 hub, quint8 hardwareIdentifier)
{
    return exchange(hub, hardwareIdentifier, Switch::Command::SApply, {});
}

bool UsualThread::swReset(quint8 hub, quint8 hardwareIdentifier)
{
    return exchange(hub, hardwareIdentifier, Switch::Command::SReset, {});
}

bool UsualThread::rxRate(quint8 hardwareIdentifier, bool sixtySamplesPerSecond, bool& changed)
{
    QByteArray reply;
    if (!exchange(MainUnit, hardwareIdentifier, Receiver::Command::RRate, flag(sixtySamplesPerSecond), &reply))
        return false;
    changed = flagOf(reply);
    return true;
}

bool UsualThread::rxRate500(quint8 hardwareIdentifier, bool& changed)
{
    constexpr quint8 FiveHundredSamplesPerSecond = 2;
    QByteArray reply;
    if (!exchange(MainUnit, hardwareIdentifier, Receiver::Command::RRate, byte(FiveHundredSamplesPerSecond), &reply))
        return false;
    changed = flagOf(reply);
    return true;
}

bool UsualThread::rxSwap(quint8 hardwareIdentifier, bool swap)
{
    return exchange(MainUnit, hardwareIdentifier, Receiver::Command::RSwap, flag(swap));
}

bool UsualThread::rxOff(quint8 hardwareIdentifier, bool off)
{
    // Receivers that do not know ROff would leave it unanswered.
    if (!Support::instance()->ROff())
        return true;
    return exchange(MainUnit, hardwareIdentifier, Receiver::Command::ROff, flag(off));
}

bool UsualThread::rxSet(quint8 hardwareIdentifier, bool on)
{
    if (!exchange(MainUnit, hardwareIdentifier, Receiver::Command::RSet, flag(on)))
        return false;
    if (!Assistant::validateInputVoltageReceiverHardwareIdentifier(hardwareIdentifier))
        return true;
    return rxOff(hardwareIdentifier, !on);
}

bool UsualThread::rxStart(quint16 samples)
{
    return sendCommand(MainUnit, BroadcastIdentifier, Receiver::Command::RStart, bigEndian(samples));
}

bool UsualThread::rxStop()
{
    return sendCommand(MainUnit, BroadcastIdentifier, Receiver::Command::RStop, {});
}

bool UsualThread::rxRead(quint8 hardwareIdentifier, quint32& value)
{
    QByteArray reply;
    if (!exchange(MainUnit, hardwareIdentifier, Receiver::Command::RRead, {}, &reply))
        return false;
    value = fromBigEndian<quint32>(reply);
    return true;
}

bool UsualThread::rxWrite(quint8 hardwareIdentifier, quint32 value)
{
    return exchange(MainUnit, hardwareIdentifier, Receiver::Command::RWrite, bigEndian(value));
}

bool UsualThread::readReceiverFactor(quint8 hardwareIdentifier, float& factor)
{
    bool answered = false;
    quint32 word = 0;
    if (!(softResponse(MainUnit, hardwareIdentifier, answered) && answered && rxRead(hardwareIdentifier, word)))
        return false;
    std::memcpy(&factor, &word, sizeof factor);
    return Factors::usable(factor);
}

// Set forms.

bool UsualThread::hardResponse(quint8 hub, const QSet<quint8>& hardwareIdentifiers)
{
    for (const quint8 hardwareIdentifier : hardwareIdentifiers) {
        if (!hardResponse(hub, hardwareIdentifier))
            return false;
    }
    return true;
}

bool UsualThread::softResponse(quint8 hub, const QSet<quint8>& hardwareIdentifiers, QSet<quint8>& answered)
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

bool UsualThread::swConfigure(quint8 hub, quint8 line, quint8 relay)
{
    for (const quint8 hardwareIdentifier : Assistant::switchesHardwareIdentifiers()) {
        if (Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay))
            return swConfigure(hub, hardwareIdentifier, line, relay);
    }
    return false;
}

bool UsualThread::swApply(quint8 hub)
{
    for (const quint8 hardwareIdentifier : Switch::Property::HardwareIdentifiers) {
        if (!swApply(hub, hardwareIdentifier))
            return false;
    }
    return true;
}

bool UsualThread::swReset(quint8 hub)
{
    for (const quint8 hardwareIdentifier : Switch::Property::HardwareIdentifiers) {
        if (!swReset(hub, hardwareIdentifier))
            return false;
    }
    return true;
}

bool UsualThread::rxSet(const QSet<quint8>& hardwareIdentifiers, bool on)
{
    for (const quint8 hardwareIdentifier : hardwareIdentifiers) {
        if (!rxSet(hardwareIdentifier, on))
            return false;
    }
    return true;
}

bool UsualThread::rxRate(const QSet<quint8>& hardwareIdentifiers, bool sixtySamplesPerSecond, bool& changed)
{
    changed = false;
    for (const quint8 hardwareIdentifier : hardwareIdentifiers) {
        bool receiverChanged = false;
        if (!rxRate(hardwareIdentifier, sixtySamplesPerSecond, receiverChanged))
            return false;
        changed = changed || receiverChanged;
    }
    return true;
}

bool UsualThread::rxSwap(const QSet<quint8>& hardwareIdentifiers, bool swap)
{
    for (const quint8 hardwareIdentifier : hardwareIdentifiers) {
        if (!rxSwap(hardwareIdentifier, swap))
            return false;
    }
    return true;
}

// Samples.

bool UsualThread::rxConvert(quint8 hardwareIdentifier, int raw, float& value)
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
        if (converted > InputVoltageLimit)
            converted = InputVoltageLimit;
        else if (converted <= -InputVoltageLimit)
            converted = -InputVoltageLimit;
    }
    value = converted;
    return true;
}

bool UsualThread::rxTake(const QList<QCanBusFrame>& frames, ReceiversData& receiversData, bool convert)
{
    for (const QCanBusFrame& frame : frames) {
        const quint8 receiver = FrameIdentifier::lowByte(frame.frameId());
        const QByteArray data = frame.payload();
        if (!Assistant::validateReceiverHardwareIdentifier(receiver) || data.size() != SampleLength
            || quint8(data.at(0)) != Receiver::Message::RSample)
            continue;
        const int raw = signed24(data);
        float value = float(raw);
        if (convert && !rxConvert(receiver, raw, value))
            return false;
        receiversData.addReceiverDatum(receiver, value);
    }
    return true;
}

bool UsualThread::rxGet(ReceiversData& receiversData, quint16 t, bool convert)
{
    quint8 incomplete = BroadcastIdentifier;
    QElapsedTimer time;
    time.start();
    for (;;) {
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

// Common steps of the procedures.

bool UsualThread::checkHead()
{
    float externalSupplyVoltage = 0.0f;
    float internalSupplyVoltage = 0.0f;
    bool circuitBreaker = false;
    bool batteryCharge = false;
    if (!(hardResponse(MainUnit, Assistant::hardwareIdentifiers(MainUnit)) && smCharge(MainUnit, true)
          && smSupplyVoltage(MainUnit, externalSupplyVoltage, internalSupplyVoltage, circuitBreaker, batteryCharge)))
        return false;
    if (externalSupplyVoltage < SupplyManager::Property::MinSupplyVoltage) {
        m_error = Hardware::ServerSide::Error::LowExternalSupplyVoltage()
                  + QStringLiteral("\n%1::checkHead, extSupplyVoltage == %2, "
                                   "extSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage")
                        .arg(className())
                        .arg(double(externalSupplyVoltage));
        return false;
    }
    if (internalSupplyVoltage < SupplyManager::Property::MinSupplyVoltage) {
        m_error = Hardware::ServerSide::Error::LowInternalSupplyVoltage()
                  + QStringLiteral("\n%1::checkHead, intSupplyVoltage == %2, "
                                   "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage")
                        .arg(className())
                        .arg(double(internalSupplyVoltage));
        return false;
    }
    if (!circuitBreaker) {
        m_error = Hardware::ServerSide::Error::CircuitBreakerTripped()
                  + QStringLiteral("\n%1::checkHead, !circuitBreaker").arg(className());
        return false;
    }
    return true;
}

bool UsualThread::checkHub(quint8 hub)
{
    float externalSupplyVoltage = 0.0f;
    float internalSupplyVoltage = 0.0f;
    bool circuitBreaker = false;
    bool batteryCharge = false;
    if (!(hardResponse(hub, Assistant::hardwareIdentifiers(hub))
          && smSupplyVoltage(hub, externalSupplyVoltage, internalSupplyVoltage, circuitBreaker, batteryCharge)))
        return false;
    // A further hub runs on either supply.
    if (externalSupplyVoltage < SupplyManager::Property::MinSupplyVoltage
        && internalSupplyVoltage < SupplyManager::Property::MinSupplyVoltage) {
        m_error = Hardware::ServerSide::Error::LowExternalSupplyVoltage()
                  + QStringLiteral("\n%1::checkHub, hub == %2, extSupplyVoltage == %3, intSupplyVoltage == %4, "
                                   "extSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage && "
                                   "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage")
                        .arg(className())
                        .arg(int(hub))
                        .arg(double(externalSupplyVoltage))
                        .arg(double(internalSupplyVoltage));
        return false;
    }
    return true;
}

bool UsualThread::checkHubs()
{
    for (quint8 hub = 1; hub < Hubs::instance()->hubs(); ++hub) {
        if (!checkHub(hub))
            return false;
    }
    return true;
}

bool UsualThread::makeCheck()
{
    return checkHead() && checkHubs();
}

bool UsualThread::apply()
{
    for (quint8 hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        if (!swApply(hub))
            return false;
    }
    return delay(Pauses::Switch);
}

bool UsualThread::reset()
{
    for (quint8 hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        if (!swReset(hub))
            return false;
    }
    return delay(Pauses::Switch);
}

bool UsualThread::makeInitAll()
{
    const QSet<quint8>& receivers = Assistant::receiversHardwareIdentifiers();
    return rxSet(receivers, false) && setRate(receivers) && rxSwap(receivers, false) && delay(Pauses::Switch) && reset();
}

bool UsualThread::response()
{
    for (quint8 hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        if (!hardResponse(hub, Assistant::hardwareIdentifiers(hub)))
            return false;
    }
    return true;
}

bool UsualThread::tctx(quint16 voltageIndex)
{
    bool changed = false;
    return txSet(voltageIndex, changed) && (!changed || delay(Pauses::Transmitter));
}

bool UsualThread::setRate(const QSet<quint8>& receivers)
{
    bool changed = false;
    return rxRate(receivers, Settings::instance()->sixtySamplesPerSecond(), changed) && (!changed || delay(Pauses::Rate));
}

QSet<quint8> UsualThread::channelsReceivers(const ChannelsElectrodes& channelsElectrodes)
{
    namespace InputVoltage = Receiver::InputVoltage::Property;
    QSet<quint8> receivers;
    for (auto channel = channelsElectrodes.cbegin(); channel != channelsElectrodes.cend(); ++channel) {
        if (channel.key() < InputVoltage::Channels)
            receivers.insert(InputVoltage::HardwareIdentifiers[channel.key()]);
    }
    return receivers;
}

bool UsualThread::switchChannels(const ChannelsElectrodes& channelsElectrodes)
{
    namespace InputVoltage = Receiver::InputVoltage::Property;
    // Even channel number to the pair (X, Y) its line carries.
    ChannelsElectrodes lines;
    for (auto channel = channelsElectrodes.cbegin(); channel != channelsElectrodes.cend(); ++channel) {
        const quint8 c = channel.key();
        // The task rules keep channels below the receivers' count; anything else has no line.
        if (c >= InputVoltage::Channels)
            return false;
        const HubElectrode& m = channel.value().first;
        const HubElectrode& n = channel.value().second;
        if (c % 2 == 0) {
            lines.insert(c, {m, n});
            continue;
        }
        // An odd channel borrows the second electrode of the line below and the first of the line above.
        const auto below = lines.find(quint8(c - 1));
        if (below != lines.end())
            below->second = m;
        else
            lines.insert(quint8(c - 1), {m, m});
        const auto above = lines.find(quint8(c + 1));
        if (above != lines.end())
            above->first = n;
        else
            lines.insert(quint8(c + 1), {n, n});
    }
    for (auto entry = lines.cbegin(); entry != lines.cend(); ++entry) {
        const quint8 k = entry.key();
        const quint8 line = quint8(k / 2 + 1);
        const HubElectrode& x = entry.value().first;
        const HubElectrode& y = entry.value().second;
        if (!swConfigure(x.hub(), line, x.electrode()))
            return false;
        if (y != x && !swConfigure(y.hub(), line, y.electrode()))
            return false;
        if (x.hub() == y.hub()) {
            if (y.electrode() < x.electrode() && !rxSwap(InputVoltage::HardwareIdentifiers[k], true))
                return false;
        } else if (!(swBNOff(x.hub(), line) && swAMOff(y.hub(), line))) {
            return false;
        }
    }
    return true;
}

bool UsualThread::repeatedReading(quint16 voltageIndex, quint16 samples, float referenceResistance,
                                  float targetResistance, quint16 duration, float& resistance)
{
    // The duration counts the setting of the index and the start time too.
    QElapsedTimer timer;
    timer.start();
    if (!(tctx(voltageIndex) && txPositive() && delay(Transmitter::Property::StartTime)))
        return false;
    const quint16 timeout = Assistant::measurementTimeout(samples);
    const float voltage = Assistant::voltageIndexToVoltage(voltageIndex);
    for (;;) {
        ReceiversData reading(OutputCurrentReceiver, samples);
        // The transmitter stays on: the recovery that the error starts stops it.
        if (!(rxStart(samples) && rxGet(reading, timeout, true)))
            return false;
        const float current = std::fabs(Functions::average(reading.receiverData(OutputCurrentReceiver)))
                              / referenceResistance;
        resistance = voltage / current;
        // A reading that is not a number never meets the target; the time limit ends it.
        if (resistance >= targetResistance || timer.elapsed() >= qint64(duration))
            break;
    }
    return stopPulse();
}

bool UsualThread::pulse(bool positive, quint16 samples, ReceiversData& reading)
{
    return (positive ? txPositive() : txNegative()) && delay(Transmitter::Property::StartTime) && rxStart(samples)
           && rxGet(reading, Assistant::measurementTimeout(samples), true) && stopPulse();
}

bool UsualThread::pulsePair(quint16 samples, ReceiversData& positive, ReceiversData& negative)
{
    return pulse(true, samples, positive) && pulse(false, samples, negative);
}

void UsualThread::notePair(quint8 hub, quint8 a, quint8 b, bool extended)
{
    NoteBook::instance()->setNote(QStringLiteral("A - B: %1 - %2")
                                      .arg(HubElectrode(hub, a).toString(extended), HubElectrode(hub, b).toString(extended)));
}

bool UsualThread::stopPulse()
{
    return txStop() && txDischarge() && delay(Pauses::Discharge);
}
