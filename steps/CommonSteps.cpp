/*
 * Builds the longer steps of a measurement out of single module operations: checking supplies,
 * resetting and applying switches, wiring channels to lines, and pulsing the transmitter while a
 * reading is taken. The steps that can fail stop at the first operation that returns false, so the
 * later operations are not sent. A loop over the hubs that needs settling ends in one shared pause
 * instead of one pause per hub. The pulse steps run start, settling time, reading and stopPulse()
 * in that order; repeatedReading() sets the voltage index itself, while pulse() relies on its
 * caller for it.
 */
#include "steps/CommonSteps.h"

#include "hardware/Assistant.h"
#include "hardware/Functions.h"
#include "hardware/Hardware.h"
#include "hardware/Hubs.h"
#include "hardware/NoteBook.h"
#include "hardware/ReceiversData.h"
#include "hardware/Settings.h"
#include "steps/Pauses.h"

#include <QElapsedTimer>

#include <cmath>

namespace {

namespace SupplyManager = Hardware::SupplyManager;
namespace Transmitter = Hardware::Transmitter;
namespace Receiver = Hardware::Receiver;

using Hardware::Hubs::MainUnit;
constexpr quint8 OutputCurrentReceiver = Receiver::OutputCurrent::Property::HardwareIdentifier;

} // namespace

// Stricter than checkHub(): both supplies must reach the minimum, and the circuit breaker flag
// must be set.
bool CommonSteps::checkHead()
{
    float externalSupplyVoltage = 0.0f;
    float internalSupplyVoltage = 0.0f;
    bool circuitBreaker = false;
    bool batteryCharge = false;
    // The order counts: the modules answer first, then charging is requested, and only then are
    // the voltages read.
    if (!(hardResponse(MainUnit, Assistant::hardwareIdentifiers(MainUnit)) && smCharge(MainUnit, true)
          && smSupplyVoltage(MainUnit, externalSupplyVoltage, internalSupplyVoltage, circuitBreaker, batteryCharge)))
        return false;
    // The comparison is strict, so a voltage exactly at the minimum passes. With both supplies
    // low, the external one is reported.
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

// Requests no charging and, although the breaker flag is read along with the voltages, does not
// judge it.
bool CommonSteps::checkHub(quint8 hub)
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
        // Both supplies are low here, yet the headline is the external one's; the detail line
        // carries both values.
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

bool CommonSteps::checkHubs()
{
    // Starts at 1 because hub 0 is the main unit, which checkHead() covers. With a single hub the
    // loop is empty and the check passes.
    for (quint8 hub = 1; hub < Hubs::instance()->hubs(); ++hub) {
        if (!checkHub(hub))
            return false;
    }
    return true;
}

bool CommonSteps::makeCheck()
{
    return checkHead() && checkHubs();
}

bool CommonSteps::apply()
{
    // Unlike checkHubs(), this starts at 0, the main unit included. If a hub fails, those before
    // it have already applied.
    for (quint8 hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        if (!swApply(hub))
            return false;
    }
    return delay(Pauses::Switch);
}

bool CommonSteps::reset()
{
    for (quint8 hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        if (!swReset(hub))
            return false;
    }
    return delay(Pauses::Switch);
}

bool CommonSteps::makeInitAll()
{
    const QSet<quint8>& receivers = Assistant::receiversHardwareIdentifiers();
    // Swaps are cleared here because switchChannels() only ever turns them on; a swap left from an
    // earlier wiring would otherwise persist.
    return rxSet(receivers, false) && setRate(receivers) && rxSwap(receivers, false) && delay(Pauses::Switch) && reset();
}

bool CommonSteps::response()
{
    for (quint8 hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        if (!hardResponse(hub, Assistant::hardwareIdentifiers(hub)))
            return false;
    }
    return true;
}

bool CommonSteps::tctx(quint16 voltageIndex)
{
    bool changed = false;
    // An unchanged index costs no pause: delay() is reached only when txSet() succeeds and reports
    // a change.
    return txSet(voltageIndex, changed) && (!changed || delay(Pauses::Transmitter));
}

bool CommonSteps::setRate(const QSet<quint8>& receivers)
{
    bool changed = false;
    return rxRate(receivers, Settings::instance()->sixtySamplesPerSecond(), changed) && (!changed || delay(Pauses::Rate));
}

QSet<quint8> CommonSteps::channelsReceivers(const ChannelsElectrodes& channelsElectrodes)
{
    namespace InputVoltage = Receiver::InputVoltage::Property;
    QSet<quint8> receivers;
    for (auto channel = channelsElectrodes.cbegin(); channel != channelsElectrodes.cend(); ++channel) {
        // The bound protects the array index; a channel beyond it is skipped here, whereas
        // switchChannels() fails on it.
        if (channel.key() < InputVoltage::Channels)
            receivers.insert(InputVoltage::HardwareIdentifiers[channel.key()]);
    }
    return receivers;
}

// Neighbouring channels share lines, so they must agree on the electrode between them: the later
// write wins. Channel 1 alone with (M, N) gives entry 0 as (M, M) and entry 2 as (N, N). The new
// wiring is only configured here; apply() is a separate step.
bool CommonSteps::switchChannels(const ChannelsElectrodes& channelsElectrodes)
{
    namespace InputVoltage = Receiver::InputVoltage::Property;
    // Even channel number to the pair (X, Y) its line carries.
    ChannelsElectrodes lines;
    // QMap iterates in ascending key order, so an odd channel comes after the even one below it
    // and before the one above.
    for (auto channel = channelsElectrodes.cbegin(); channel != channelsElectrodes.cend(); ++channel) {
        const quint8 c = channel.key();
        // The task rules keep channels below the receivers' count; anything else has no line.
        if (c >= InputVoltage::Channels)
            return false;
        const HubElectrode& m = channel.value().first;
        const HubElectrode& n = channel.value().second;
        if (c % 2 == 0) {
            // Replaces the (N, N) placeholder that the odd channel below may have left under this
            // key.
            lines.insert(c, {m, n});
            continue;
        }
        // An odd channel borrows the second electrode of the line below and the first of the line above.
        const auto below = lines.find(quint8(c - 1));
        // With channels 1 and 3 but no 2, entry 2 starts as (N1, N1) and becomes (N1, M3) here.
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
        // A placeholder holds the same electrode twice, which needs configuring only once.
        if (y != x && !swConfigure(y.hub(), line, y.electrode()))
            return false;
        // On one hub, a second electrode with the lower number, such as 3 after 7, makes the
        // receiver swap. Across two hubs, each hub instead switches off the side of the line that
        // the other one supplies.
        if (x.hub() == y.hub()) {
            if (y.electrode() < x.electrode() && !rxSwap(InputVoltage::HardwareIdentifiers[k], true))
                return false;
        } else if (!(swBNOff(x.hub(), line) && swAMOff(y.hub(), line))) {
            return false;
        }
    }
    return true;
}

bool CommonSteps::repeatedReading(quint16 voltageIndex, quint16 samples, float referenceResistance,
                                  float targetResistance, quint16 duration, float& resistance)
{
    // The duration counts the setting of the index and the start time too.
    QElapsedTimer timer;
    timer.start();
    if (!(tctx(voltageIndex) && txPositive() && delay(Transmitter::Property::StartTime)))
        return false;
    // The sample count is fixed for the call, so one time-out serves every reading.
    const quint16 timeout = Assistant::measurementTimeout(samples);
    const float voltage = Assistant::voltageIndexToVoltage(voltageIndex);
    for (;;) {
        ReceiversData reading(OutputCurrentReceiver, samples);
        // The transmitter stays on: the recovery that the error starts stops it.
        if (!(rxStart(samples) && rxGet(reading, timeout, true)))
            return false;
        // The sign is dropped, so the resistance does not depend on the polarity read. An average
        // of 50 over a reference of 10 gives a current of 5; at index 102, about 24914.5, the
        // resistance is about 4983. A zero average at a nonzero voltage gives infinity, which
        // meets any finite target.
        const float current = std::fabs(Functions::average(reading.receiverData(OutputCurrentReceiver)))
                              / referenceResistance;
        resistance = voltage / current;
        // A reading that is not a number never meets the target; the time limit ends it.
        if (resistance >= targetResistance || timer.elapsed() >= qint64(duration))
            break;
    }
    // Reaching the target and running out of time both end here with the same result, so the
    // caller must judge the resistance. The limit is tested after a reading, so a duration of 0
    // still yields one.
    return stopPulse();
}

// The voltage index must already be set, for instance by tctx(). A failed reading returns before
// stopPulse(), with the transmitter still on.
bool CommonSteps::pulse(bool positive, quint16 samples, ReceiversData& reading)
{
    return (positive ? txPositive() : txNegative()) && delay(Transmitter::Property::StartTime) && rxStart(samples)
           && rxGet(reading, Assistant::measurementTimeout(samples), true) && stopPulse();
}

bool CommonSteps::pulsePair(quint16 samples, ReceiversData& positive, ReceiversData& negative)
{
    // The first pulse ends in stopPulse(), so the discharge and its pause lie between the two
    // polarities.
    return pulse(true, samples, positive) && pulse(false, samples, negative);
}

void CommonSteps::notePair(quint8 hub, quint8 a, quint8 b, bool extended)
{
    // The two-argument arg() fills both places in one pass, so a percent sign in the first
    // position's text cannot be taken for a place marker.
    NoteBook::instance()->setNote(QStringLiteral("A - B: %1 - %2")
                                      .arg(HubElectrode(hub, a).toString(extended), HubElectrode(hub, b).toString(extended)));
}

bool CommonSteps::stopPulse()
{
    return txStop() && txDischarge() && delay(Pauses::Discharge);
}
