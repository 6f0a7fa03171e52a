/*
 * Derives the transmitter's signed voltage, where index 2047 means 500000 mV, and a line's
 * electrodes from a setup snapshot.
 */
#include "SimSetup.h"

#include <algorithm>

namespace {

constexpr double MaxVoltageIndex = 2047.0;
constexpr double FullScaleVoltage = 500000.0; // mV

} // namespace

double SimSetup::outputVoltage() const
{
    const double voltage = voltageIndex / MaxVoltageIndex * FullScaleVoltage;
    return output == Output::AB ? voltage : output == Output::BA ? -voltage : 0.0;
}

QList<QPair<quint8, quint8>> SimSetup::electrodes(quint8 line) const
{
    QList<QPair<quint8, quint8>> result;
    for (auto hub = switches.cbegin(); hub != switches.cend(); ++hub) {
        for (const Switch& module : hub.value()) {
            for (const quint8 relay : module.lines.value(line))
                result.append({hub.key(), relay});
        }
    }
    // QSet iterates in no fixed order, hence the sort; a relay applied by both switches of a hub
    // stays in the list twice.
    std::sort(result.begin(), result.end());
    return result;
}
