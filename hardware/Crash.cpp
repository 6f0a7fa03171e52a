#include "hardware/Crash.h"

#include "hardware/FrameIdentifier.h"
#include "hardware/Hardware.h"
#include "hardware/Hex.h"
#include "hardware/NoteBook.h"
#include "hardware/ShortCircuit.h"
#include "hardware/TaskRules.h"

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

// What a failure message's rows look at. The frame is known to come from the source's module with its
// failure message code.
struct Failure
{
    quint8 hardwareIdentifier;
    quint8 messageCode;
    const QByteArray& data;

    quint8 reason() const { return quint8(data.at(1)); }
};

// The failure is worded by the first row it breaks: one row per known reason, whose condition is that the
// reason is another one. A short payload and an unknown reason are worded by the first and the last row.
using Rule = TaskRules::Rule<Failure>;

template <quint8 reason>
constexpr Rule known(const char* diagnostic, QString (*error)())
{
    return {[](const Failure& f) { return f.reason() != reason; }, diagnostic, nullptr, error};
}

// The rows of a frame that no known reason words name the module, its message and what is amiss.
TaskRules::Arguments unknown(const Failure& f, const QString& amiss)
{
    return TaskRules::arguments(hex(f.hardwareIdentifier), hex(f.messageCode), amiss);
}

constexpr Rule WithReason{[](const Failure& f) { return f.data.size() >= 2; },
                          "hardwareIdentifier == 0x%1, messageCode == 0x%2, payloadSize == %3",
                          [](const Failure& f) { return unknown(f, QString::number(f.data.size())); },
                          Error::UnknownError};

constexpr Rule UnknownReason{[](const Failure&) { return false; },
                             "hardwareIdentifier == 0x%1, messageCode == 0x%2, reason == 0x%3",
                             [](const Failure& f) { return unknown(f, hex(f.reason())); },
                             Error::UnknownError};

const Rule TransmitterRules[] = {
    WithReason,
    known<TransmitterFail::HighTemperature>("Hardware::Transmitter::Fail::HighTemperature == reason",
                                            Error::TransmitterDetectedHighTemperature),
    known<TransmitterFail::LongPulse>("Hardware::Transmitter::Fail::LongPulse == reason",
                                      Error::TransmitterDetectedLongPulse),
    known<TransmitterFail::ShortCircuit>("Hardware::Transmitter::Fail::ShortCircuit == reason", transmitterShortCircuit),
    known<TransmitterFail::DischargerFailure>("Hardware::Transmitter::Fail::DischargerFailure == reason",
                                              Error::TransmitterDetectedDischargerFailure),
    UnknownReason,
};

const Rule SupplyManagerRules[] = {
    WithReason,
    known<SupplyManagerFail::Voltage>("Hardware::SupplyManager::Fail::Voltage == reason",
                                      Error::SupplyManagerDetectedInvalidExternalSupplyVoltage),
    known<SupplyManagerFail::Current>("Hardware::SupplyManager::Fail::Current == reason",
                                      Error::SupplyManagerDetectedHighOutputCurrent),
    UnknownReason,
};

// A module of the main unit that reports failures, by the message that carries them, and its rows.
struct Source
{
    quint8 hardwareIdentifier;
    quint8 messageCode;
    const Rule* first;
    const Rule* last;

    const Rule* begin() const { return first; }
    const Rule* end() const { return last; }
};

const Source Sources[] = {
    {Hardware::Transmitter::Property::HardwareIdentifier, Hardware::Transmitter::Message::TOff,
     std::begin(TransmitterRules), std::end(TransmitterRules)},
    {Hardware::SupplyManager::Property::HardwareIdentifier, Hardware::SupplyManager::Message::SMOff,
     std::begin(SupplyManagerRules), std::end(SupplyManagerRules)},
};

QString compose(const Source& source, const QByteArray& data)
{
    const Failure failure{source.hardwareIdentifier, source.messageCode, data};
    // The last row breaks always.
    const Rule* broken = TaskRules::firstBroken(source, failure);
    Q_ASSERT(broken != nullptr);
    // The note names the electrode pair being energised; its line is written even when it is empty.
    return broken->error() + QStringLiteral("\nCrash::crash, ") + TaskRules::diagnostic(*broken, failure)
           + QLatin1Char('\n') + NoteBook::instance()->note();
}

} // namespace

Crash::Crash() = default;

bool Crash::crash(const QCanBusFrame& frame)
{
    // No further hub's supply manager reduces to 0.
    const quint8 hardwareIdentifier = FrameIdentifier::lowByte(frame.frameId());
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
