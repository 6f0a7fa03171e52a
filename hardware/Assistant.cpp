/*
 * Answers questions about the model: which modules a hub has, which relay belongs to which switch,
 * how long an acquisition lasts and what voltage an index means. The identifier sets are
 * function-local statics filled from the Hardware constants, and most validators are lookups in
 * them. A position in an identifier array is the channel or block number, and the block number in
 * turn selects the relay range. The sample period and the hub count are asked for anew on every
 * call.
 */
#include "hardware/Assistant.h"

#include "hardware/Hardware.h"
#include "hardware/Hubs.h"
#include "hardware/Settings.h"

#include <cmath>
#include <iterator>

namespace {

namespace Property {
// What a conversion gives for an identifier outside its kind.
constexpr quint8 None = 255;
// Sample periods in ms: sixty samples per second, else fifty.
constexpr float SixtyHzPeriod = 16.667f;
constexpr float FiftyHzPeriod = 20.0f;
// Added to the acquisition time, for the last sample to travel.
constexpr quint32 TimeoutMargin = 15;
// Below both the transmitter output is taken for absent.
constexpr float MinOutputCurrent = 5.0f;
constexpr float MinOutputVoltage = 5000.0f;
} // namespace Property

namespace Receiver = Hardware::Receiver;
namespace SwitchProperty = Hardware::Switch::Property;
namespace InputVoltageProperty = Hardware::Receiver::InputVoltage::Property;

template <typename Identifiers>
void insert(QSet<quint8>& set, const Identifiers& identifiers)
{
    for (quint8 identifier : identifiers)
        set.insert(identifier);
}

} // namespace

const QSet<quint8>& Assistant::hardwareIdentifiers(quint8 hub)
{
    struct Sets
    {
        QSet<quint8> resultA;
        QSet<quint8> resultB;
    };
    // Both sets in one initialisation, so that no thread sees either half built.
    static const Sets sets = [] {
        Sets built;
        built.resultA.insert(Hardware::SupplyManager::Property::HardwareIdentifier);
        built.resultA.insert(Hardware::Transmitter::Property::HardwareIdentifier);
        insert(built.resultA, SwitchProperty::HardwareIdentifiers);
        built.resultA.insert(Receiver::OutputCurrent::Property::HardwareIdentifier);
        insert(built.resultA, InputVoltageProperty::HardwareIdentifiers);

        built.resultB.insert(Hardware::SupplyManager::Property::HardwareIdentifier);
        insert(built.resultB, SwitchProperty::HardwareIdentifiers);
        built.resultB.insert(Hardware::TransmitterController::Property::HardwareIdentifier);
        built.resultB.insert(Hardware::LHTransceiver::Property::HardwareIdentifier);
        return built;
    }();
    return hub == 0 ? sets.resultA : sets.resultB;
}

const QSet<quint8>& Assistant::receiversHardwareIdentifiers()
{
    // CrashThread::receivers() pings the members of this set, so an identifier added here must
    // answer a ping, or recovery ends in a reset of the main unit.
    static const QSet<quint8> result = [] {
        QSet<quint8> built{Receiver::OutputCurrent::Property::HardwareIdentifier};
        insert(built, InputVoltageProperty::HardwareIdentifiers);
        return built;
    }();
    return result;
}

const QSet<quint8>& Assistant::inputVoltageReceiversHardwareIdentifiers()
{
    static const QSet<quint8> result = [] {
        QSet<quint8> built;
        insert(built, InputVoltageProperty::HardwareIdentifiers);
        return built;
    }();
    return result;
}

const QSet<quint8>& Assistant::outputCurrentVoltageReceiversHardwareIdentifiers()
{
    static const QSet<quint8> result{Receiver::OutputCurrent::Property::HardwareIdentifier};
    return result;
}

const QSet<quint8>& Assistant::switchesHardwareIdentifiers()
{
    static const QSet<quint8> result = [] {
        QSet<quint8> built;
        insert(built, SwitchProperty::HardwareIdentifiers);
        return built;
    }();
    return result;
}

quint8 Assistant::inputVoltageReceiverHardwareIdentifierToChannel(quint8 hardwareIdentifier)
{
    for (quint8 channel = 0; channel < InputVoltageProperty::Channels; ++channel) {
        if (InputVoltageProperty::HardwareIdentifiers[channel] == hardwareIdentifier)
            return channel;
    }
    return Property::None;
}

quint8 Assistant::switchHardwareIdentifierToBlock(quint8 hardwareIdentifier)
{
    // The index found here is also used on FirstRelays and LastRelays, so the three arrays must
    // keep the same order.
    for (quint8 block = 0; block < std::size(SwitchProperty::HardwareIdentifiers); ++block) {
        if (SwitchProperty::HardwareIdentifiers[block] == hardwareIdentifier)
            return block;
    }
    return Property::None;
}

float Assistant::measurementPeriod()
{
    return Settings::instance()->sixtySamplesPerSecond() ? Property::SixtyHzPeriod : Property::FiftyHzPeriod;
}

quint16 Assistant::measurementTimeout(quint16 samples)
{
    // 100 samples at fifty per second last 2000 ms and give 2015; at sixty they last 1666.7 ms,
    // the fraction is dropped, and the result is 1681. At fifty per second the sum fits sixteen
    // bits up to 3276 samples.
    const float duration = float(samples) * measurementPeriod();
    return quint16(quint32(duration) + Property::TimeoutMargin);
}

bool Assistant::validateHardwareIdentifier(quint8 hub, quint8 hardwareIdentifier)
{
    // The hub number only picks the set: any number other than 0 is checked as a further hub, so
    // whether the hub exists is a question for validateHub().
    return hardwareIdentifiers(hub).contains(hardwareIdentifier);
}

bool Assistant::validateInputVoltageReceiverHardwareIdentifier(quint8 hardwareIdentifier)
{
    return inputVoltageReceiversHardwareIdentifiers().contains(hardwareIdentifier);
}

bool Assistant::validateReceiverHardwareIdentifier(quint8 hardwareIdentifier)
{
    return receiversHardwareIdentifiers().contains(hardwareIdentifier);
}

bool Assistant::validateSwitchHardwareIdentifier(quint8 hardwareIdentifier)
{
    return switchesHardwareIdentifiers().contains(hardwareIdentifier);
}

bool Assistant::validateSwitchHardwareIdentifierRelay(quint8 hardwareIdentifier, quint8 relay)
{
    const quint8 block = switchHardwareIdentifierToBlock(hardwareIdentifier);
    // The test for None must come first, because 255 is no index into the relay arrays.
    return block != Property::None && relay >= SwitchProperty::FirstRelays[block]
        && relay <= SwitchProperty::LastRelays[block];
}

bool Assistant::validateSwitchRelay(quint8 relay)
{
    // Takes the last block's upper bound as the highest relay of all, so the blocks must stay in
    // ascending order.
    return relay <= SwitchProperty::LastRelays[std::size(SwitchProperty::LastRelays) - 1];
}

bool Assistant::validateVoltageIndex(quint16 voltageIndex)
{
    return voltageIndex <= Hardware::Transmitter::Property::MaxVoltageIndex;
}

bool Assistant::validateOutputCurrentVoltage(float current, float voltage)
{
    // The sign is ignored, and one value above its limit is enough: a current of -6 with no
    // voltage passes, while exactly 5 and 5000 together do not.
    return std::fabs(current) > Property::MinOutputCurrent || std::fabs(voltage) > Property::MinOutputVoltage;
}

float Assistant::voltageIndexToVoltage(quint16 voltageIndex)
{
    // Linear from 0 at index 0 to MaxVoltage at MaxVoltageIndex. The division is done in float to
    // keep its fraction; an index above the maximum is not clamped, so ask validateVoltageIndex()
    // first.
    return float(voltageIndex) / float(Hardware::Transmitter::Property::MaxVoltageIndex)
        * Hardware::Transmitter::Limit::MaxVoltage;
}

bool Assistant::validateHub(quint8 hub)
{
    return hub < Hubs::instance()->hubs();
}
