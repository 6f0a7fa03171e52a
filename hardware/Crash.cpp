#include "hardware/Crash.h"

#include "hardware/Hardware.h"
#include "hardware/NoteBook.h"
#include "hardware/ShortCircuit.h"

#include <algorithm>
#include <iterator>

namespace {

namespace Error = Hardware::ServerSide::Error;
namespace TransmitterFail = Hardware::Transmitter::Fail;
namespace SupplyManagerFail = Hardware::SupplyManager::Fail;

// The transmitter cannot tell a short circuit from an overload; only at the test pulses' voltage is it
// likely to be a short circuit.
QString transmitterShortCircuit()
{
    return ShortCircuit::instance()->shortCircuit() ? Error::TransmitterDetectedShortCircuit()
                                                    : Error::TooHighOutputPower();
}

struct Reason
{
    quint8 reason;
    QString (*text)(); // called when the failure comes, so that the translation in force applies
    const char* condition;
};

const Reason TransmitterReasons[] = {
    {TransmitterFail::HighTemperature, Error::TransmitterDetectedHighTemperature,
     "Hardware::Transmitter::Fail::HighTemperature == reason"},
    {TransmitterFail::LongPulse, Error::TransmitterDetectedLongPulse,
     "Hardware::Transmitter::Fail::LongPulse == reason"},
    {TransmitterFail::ShortCircuit, transmitterShortCircuit, "Hardware::Transmitter::Fail::ShortCircuit == reason"},
    {TransmitterFail::DischargerFailure, Error::TransmitterDetectedDischargerFailure,
     "Hardware::Transmitter::Fail::DischargerFailure == reason"},
};

const Reason SupplyManagerReasons[] = {
    {SupplyManagerFail::Voltage, Error::SupplyManagerDetectedInvalidExternalSupplyVoltage,
     "Hardware::SupplyManager::Fail::Voltage == reason"},
    {SupplyManagerFail::Current, Error::SupplyManagerDetectedHighOutputCurrent,
     "Hardware::SupplyManager::Fail::Current == reason"},
};

// A module of the main unit that reports failures, by the message that carries them.
struct Source
{
    quint8 hardwareIdentifier;
    quint8 messageCode;
    const Reason* first;
    const Reason* last;
};

const Source Sources[] = {
    {Hardware::Transmitter::Property::HardwareIdentifier, Hardware::Transmitter::Message::TOff,
     std::begin(TransmitterReasons), std::end(TransmitterReasons)},
    {Hardware::SupplyManager::Property::HardwareIdentifier, Hardware::SupplyManager::Message::SMOff,
     std::begin(SupplyManagerReasons), std::end(SupplyManagerReasons)},
};

QString hex(quint8 byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
}

QString compose(const Source& source, const QByteArray& data)
{
    QString text;
    QString diagnostic = QStringLiteral("Crash::crash, ");
    if (data.size() < 2) {
        text = Error::UnknownError();
        diagnostic += QStringLiteral("hardwareIdentifier == 0x%1, messageCode == 0x%2, payloadSize == %3")
                          .arg(hex(source.hardwareIdentifier), hex(source.messageCode), QString::number(data.size()));
    } else {
        const quint8 reason = quint8(data.at(1));
        const Reason* found = std::find_if(source.first, source.last,
                                           [reason](const Reason& known) { return known.reason == reason; });
        if (found != source.last) {
            text = found->text();
            diagnostic += QLatin1String(found->condition);
        } else {
            text = Error::UnknownError();
            diagnostic += QStringLiteral("hardwareIdentifier == 0x%1, messageCode == 0x%2, reason == 0x%3")
                              .arg(hex(source.hardwareIdentifier), hex(source.messageCode), hex(reason));
        }
    }
    // The note names the electrode pair being energised; its line is written even when it is empty.
    return text + QLatin1Char('\n') + diagnostic + QLatin1Char('\n') + NoteBook::instance()->note();
}

} // namespace

Crash::Crash() = default;

bool Crash::crash(const QCanBusFrame& frame)
{
    // The low byte is the hardware identifier on the main unit; no further hub's supply manager reduces to 0.
    const quint8 hardwareIdentifier = quint8(frame.frameId() & 0xff);
    const QByteArray data = frame.payload();
    if (data.isEmpty())
        return false;
    for (const Source& source : Sources) {
        if (hardwareIdentifier == source.hardwareIdentifier && quint8(data.at(0)) == source.messageCode) {
            m_lastError = compose(source, data);
            return true;
        }
    }
    return false;
}

const QString& Crash::lastError() const
{
    return m_lastError;
}
