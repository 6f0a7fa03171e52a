#include "SimGround.h"

#include "SimRaw.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ElectrodesPerHub = 50;
constexpr double Pi = 3.14159265358979323846;

} // namespace

SimGround::SimGround() = default;

void SimGround::reset()
{
    QMutexLocker locker(&m_mutex);
    // A fresh model also reseeds the noise generator and sets the pulse count back to zero, so a
    // run after this repeats the same noise for the same order of samples.
    m_model = Model();
}

SimGround& SimGround::change(const std::function<void(Model&)>& function)
{
    QMutexLocker locker(&m_mutex);
    // The function runs with the mutex held, so it must not call a method of this object that
    // locks, or it would deadlock.
    function(m_model);
    return *this;
}

void SimGround::attach(ModuleSim& sim)
{
    sim.setSampleSource([this](quint8 receiver, int, const SimSetup& setup) { return sample(receiver, setup); });
}

SimGround& SimGround::setResistivity(double ohmMetres)
{
    return change([&](Model& model) { model.resistivity = ohmMetres; });
}

SimGround& SimGround::setSpacing(double metres)
{
    return change([&](Model& model) { model.spacing = metres; });
}

SimGround& SimGround::setElectrodeRadius(double metres)
{
    return change([&](Model& model) { model.electrodeRadius = metres; });
}

SimGround& SimGround::setLoadResistance(double ohms)
{
    return change([&](Model& model) { model.loadResistance = ohms; });
}

SimGround& SimGround::setContactResistance(quint8 hub, quint8 electrode, double ohms)
{
    return change([&](Model& model) { model.contactResistances.insert(hub * ElectrodesPerHub + electrode, ohms); });
}

SimGround& SimGround::setResistor(quint8 hub, quint8 a, quint8 b, double ohms)
{
    return change([&](Model& model) {
        const int first = hub * ElectrodesPerHub;
        // The positions are sorted so that either order of a and b finds the same entry: hub 1
        // with electrodes 7 and 3 is stored under (53, 57).
        model.resistors.insert(qMakePair(first + qMin(a, b), first + qMax(a, b)), ohms);
    });
}

SimGround& SimGround::setBridgeResistance(double ohms)
{
    return change([&](Model& model) { model.bridgeResistance = ohms; });
}

SimGround& SimGround::setSelfPotential(quint8 hub, quint8 electrode, double millivolts)
{
    return change([&](Model& model) { model.selfPotentials.insert(hub * ElectrodesPerHub + electrode, millivolts); });
}

SimGround& SimGround::setNoise(double millivolts)
{
    return change([&](Model& model) { model.noise = millivolts; });
}

SimGround& SimGround::setCurrentNoise(double milliamperes)
{
    return change([&](Model& model) { model.currentNoise = milliamperes; });
}

SimGround& SimGround::setOpenFromPulse(int k)
{
    // Stored as an absolute pulse number: after 3 pulses, k = 2 gives 5, so pulse 4 still carries
    // current and pulse 5 does not.
    return change([&](Model& model) { model.openFromPulse = k > 0 ? model.pulses + k : 0; });
}

SimGround& SimGround::setCrossedLeads(bool crossed)
{
    return change([&](Model& model) { model.crossedLeads = crossed; });
}

SimGround& SimGround::setFactor(quint8 receiver, float factor)
{
    return change([&](Model& model) { model.factors.insert(receiver, factor); });
}

// Positions come from the relays alone, without the model. Relays 3 and 7 of hub 0 give 3 and 7;
// relay 10 of hub 0 with B/N off and relay 4 of hub 1 with A/M off give 10 and 54. Once a side is
// found, later hubs do not replace it. A lone relay with neither side off takes both sides, which
// current() treats as no circuit.
SimGround::Terminals SimGround::terminals(const SimSetup& setup, quint8 line) const
{
    // Two relays of one hub on a line split it: the lower electrode meets the A/M side, the higher the
    // B/N side. Across hubs each hub has one side switched off (SOff to switch 2 for A/M, to 3 for B/N)
    // and gives the other.
    Terminals terminals;
    for (auto hub = setup.switches.cbegin(); hub != setup.switches.cend(); ++hub) {
        QList<quint8> electrodes;
        bool amOff = false;
        bool bnOff = false;
        for (auto module = hub->cbegin(); module != hub->cend(); ++module) {
            const QSet<quint8> relays = module->lines.value(line);
            for (const quint8 relay : relays)
                electrodes.append(relay);
            if (module->offLines.contains(line) && module.key() == SimCodes::Identifier::SwitchBlock0)
                amOff = true;
            else if (module->offLines.contains(line))
                bnOff = true;
        }
        if (electrodes.isEmpty())
            continue;
        const int first = hub.key() * ElectrodesPerHub;
        if (terminals.am < 0 && !amOff)
            terminals.am = first + *std::min_element(electrodes.cbegin(), electrodes.cend());
        if (terminals.bn < 0 && !bnOff)
            terminals.bn = first + *std::max_element(electrodes.cbegin(), electrodes.cend());
    }
    return terminals;
}

double SimGround::loadResistance(int a, int b) const
{
    QMutexLocker locker(&m_mutex);
    return loadResistanceLocked(a, b);
}

double SimGround::resistorLocked(int a, int b) const
{
    return m_model.resistors.value(qMakePair(qMin(a, b), qMax(a, b)), 0.0);
}

double SimGround::loadResistanceLocked(int a, int b) const
{
    const double path = m_model.contactResistances.value(a, 0.0) + m_model.contactResistances.value(b, 0.0)
                        + m_model.bridgeResistance;
    // A resistor takes precedence over the fixed load, which takes precedence over the ground;
    // contacts and bridge are added in each case.
    if (resistorLocked(a, b) > 0.0)
        return path + resistorLocked(a, b);
    if (m_model.loadResistance > 0.0)
        return path + m_model.loadResistance;
    // Each hemisphere spreads its current into the ground and sits in the field of the other.
    const double distance = qMax(std::abs(a - b) * m_model.spacing, m_model.electrodeRadius);
    // With the defaults and electrodes 1 m apart this is 100 / Pi * (100 - 1), about 3151 ohms.
    return path + m_model.resistivity / Pi * (1.0 / m_model.electrodeRadius - 1.0 / distance);
}

double SimGround::current(const SimSetup& setup) const
{
    const Terminals ab = terminals(setup, 0);
    if (setup.output == SimSetup::Output::Off || ab.am < 0 || ab.bn < 0 || ab.am == ab.bn)
        return 0.0;
    // Relies on countPulse() having run for this setup, or the first sample of the opening pulse
    // would still see current.
    if (m_model.openFromPulse > 0 && m_model.pulses >= m_model.openFromPulse)
        return 0.0;
    return setup.outputVoltage() / loadResistanceLocked(ab.am, ab.bn);
}

double SimGround::potential(const SimSetup& setup, int position) const
{
    const double natural = m_model.selfPotentials.value(position, 0.0);
    const double driven = current(setup);
    if (driven == 0.0)
        return natural;
    // A source at A and a sink at B on the surface of the half-space, mA giving mV; nothing is closer to
    // an electrode than its radius.
    const Terminals ab = terminals(setup, 0);
    // A nonzero current guarantees that both terminals exist and differ.
    const double resistor = resistorLocked(ab.am, ab.bn);
    if (resistor > 0.0) {
        // Only the two ends are driven: 10 mA through 50 ohms puts them at +250 and -250 mV, while
        // other electrodes keep their natural potential.
        const double end = position == ab.am ? 0.5 : position == ab.bn ? -0.5 : 0.0;
        return natural + end * driven * resistor;
    }
    const auto distance = [this, position](int electrode) {
        return qMax(std::abs(position - electrode) * m_model.spacing, m_model.electrodeRadius);
    };
    // With 100 ohm m, 1 m spacing and 10 mA from position 0 to 3, position 1 lies at 1000 / (2 Pi)
    // * (1 - 1/2), about 79.6 mV, and position 2 at the negative of that.
    return natural + m_model.resistivity * driven / (2.0 * Pi) * (1.0 / distance(ab.am) - 1.0 / distance(ab.bn));
}

double SimGround::difference(const SimSetup& setup, int m, int n) const
{
    // An input that no electrode reaches sees nothing but its noise.
    if (m < 0 || n < 0)
        return 0.0;
    return potential(setup, m) - potential(setup, n);
}

void SimGround::countPulse(const SimSetup& setup)
{
    // Samples of one pulse share a direction and count once. Off is skipped without being
    // remembered, so the same direction before and after a pause is still one pulse.
    if (setup.output != SimSetup::Output::Off && setup.output != m_model.lastDirection) {
        m_model.lastDirection = setup.output;
        ++m_model.pulses;
    }
}

double SimGround::measure(quint8 receiver, const SimSetup& setup)
{
    using namespace SimCodes::Identifier;
    QMutexLocker locker(&m_mutex);
    countPulse(setup);
    if (receiver == OutputCurrentReceiver) {
        // Without a bridge the factor 1 leaves the plain current; with 2 ohms, 10 mA reads as 20
        // mV.
        const double bridge = m_model.bridgeResistance > 0.0 ? m_model.bridgeResistance : 1.0;
        const double value = (m_model.crossedLeads ? -1.0 : 1.0) * current(setup) * bridge;
        return m_model.currentNoise > 0.0 ? value + std::normal_distribution<double>(0.0, m_model.currentNoise)(m_model.random) : value;
    }
    if (receiver < FirstInputVoltageReceiver || receiver > LastInputVoltageReceiver)
        return 0.0;
    const int channel = receiver - FirstInputVoltageReceiver;
    double value;
    if (channel % 2 == 0) {
        const Terminals line = terminals(setup, quint8(channel / 2 + 1));
        value = difference(setup, line.am, line.bn);
    } else {
        // An odd channel reaches from the B/N side of its lower neighbour's line to the A/M side of the upper.
        value = difference(setup, terminals(setup, quint8((channel + 1) / 2)).bn,
                           terminals(setup, quint8((channel + 3) / 2)).am);
    }
    if (setup.swapped.contains(receiver))
        value = -value;
    // The distribution needs a positive deviation, so zero noise bypasses it and leaves the
    // generator where it was.
    return m_model.noise > 0.0 ? value + std::normal_distribution<double>(0.0, m_model.noise)(m_model.random) : value;
}

qint32 SimGround::sample(quint8 receiver, const SimSetup& setup)
{
    // Both calls lock for themselves, so this method must not hold the mutex.
    return SimRaw::sample(measure(receiver, setup), factor(receiver));
}

float SimGround::factor(quint8 receiver) const
{
    QMutexLocker locker(&m_mutex);
    return m_model.factors.value(receiver, 1.0f);
}
