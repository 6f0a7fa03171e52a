/*
 * Works out raw receiver samples from the switch setup: it collects the electrodes that end up on
 * each row, gives some of them a potential from the transmitter voltage, and reads a current or a
 * potential difference from that. The setters describe the wiring and its faults in one model
 * guarded by m_mutex, and each sample is computed afresh from it. The factors are handed to the
 * simulated receivers once, in attach, so they are to be set before it.
 */
#include "SimLab.h"

#include "SimRaw.h"

#include <QMap>
#include <QMutexLocker>

#include <algorithm>

namespace {

constexpr int Electrodes = 50; // per hub
constexpr double DefaultContact = 1000.0;
// Powers of two, so that whole counts convert to exact values.
constexpr float CurrentFactor = 1.0f / 1024.0f;
constexpr float VoltageFactor = 1.0f / 128.0f;
constexpr int CalibrationLow = 0;
constexpr int CalibrationHigh = 49;
// The calibration fixture, in ohms.
constexpr double SeriesResistance = 9953.0;
constexpr double ReferenceResistance = 47.0;

// Hub 1, electrode 3 gives 53. An electrode of 50 or more would land on a position of the next
// hub.
int position(int hub, int electrode)
{
    return hub * Electrodes + electrode;
}

} // namespace

SimLab::SimLab()
{
    reset();
}

void SimLab::attach(ModuleSim& sim)
{
    using namespace SimCodes::Identifier;
    for (quint8 receiver = OutputCurrentReceiver; receiver <= LastInputVoltageReceiver; ++receiver)
        sim.receiver(receiver).setFactor(factor(receiver));
    // The simulator keeps a pointer to this object, so the lab must live as long as its source may
    // be called.
    sim.setSampleSource([this](quint8 receiver, int, const SimSetup& setup) { return sample(receiver, setup); });
}

SimLab& SimLab::setLoop(quint8 hub, quint8 firstRelay, quint8 lastRelay)
{
    const QMutexLocker locker(&m_mutex);
    m_model.loop.clear();
    // Relays 0 to 9 give a half of 5 and the pairs 0-5 to 4-9; with an odd count the last relay
    // stays unpaired. Both directions are stored because measureLocked looks from either end.
    const int half = (lastRelay - firstRelay + 1) / 2;
    for (int x = firstRelay; x < firstRelay + half; ++x) {
        m_model.loop.insert(position(hub, x), position(hub, x + half));
        m_model.loop.insert(position(hub, x + half), position(hub, x));
    }
    return *this;
}

SimLab& SimLab::setContactResistance(quint8 hub, quint8 relay, double ohms)
{
    const QMutexLocker locker(&m_mutex);
    m_model.contacts.insert(position(hub, relay), ohms);
    return *this;
}

SimLab& SimLab::setContactResistances(quint8 hub, quint8 relay, const QList<double>& ohms)
{
    const QMutexLocker locker(&m_mutex);
    m_model.changingContacts.insert(position(hub, relay), ohms);
    return *this;
}

SimLab& SimLab::setFactor(quint8 receiver, float factor)
{
    const QMutexLocker locker(&m_mutex);
    m_model.factors.insert(receiver, factor);
    return *this;
}

// The row is the one commanded, before any crossing; -1 opens the relay on every row.
SimLab& SimLab::openRelay(quint8 hub, quint8 relay, int row)
{
    const QMutexLocker locker(&m_mutex);
    m_model.open.insert({position(hub, relay), row});
    return *this;
}

SimLab& SimLab::touchRow(quint8 hub, quint8 relay, quint8 row, quint8 other)
{
    const QMutexLocker locker(&m_mutex);
    m_model.touching.insert({position(hub, relay), row}, other);
    return *this;
}

SimLab& SimLab::crossRows(quint8 hub, quint8 row, quint8 other)
{
    const QMutexLocker locker(&m_mutex);
    m_model.crossed.insert({hub, row}, other);
    m_model.crossed.insert({hub, other}, row);
    return *this;
}

// Stored lower position first, the order in which measureLocked looks up the two ends of row 0.
SimLab& SimLab::leak(quint8 hub, quint8 relay, quint8 other, double ohms)
{
    const QMutexLocker locker(&m_mutex);
    m_model.leaks.insert({position(hub, qMin(relay, other)), position(hub, qMax(relay, other))}, ohms);
    return *this;
}

SimLab& SimLab::setGain(quint8 receiver, double gain)
{
    const QMutexLocker locker(&m_mutex);
    m_model.gains.insert(receiver, gain);
    return *this;
}

// Calling it twice does not turn the receiver back; only reset does.
SimLab& SimLab::reverse(quint8 receiver)
{
    const QMutexLocker locker(&m_mutex);
    m_model.reversed.insert(receiver);
    return *this;
}

void SimLab::reset()
{
    const QMutexLocker locker(&m_mutex);
    m_model = Model();
}

float SimLab::factor(quint8 receiver) const
{
    const QMutexLocker locker(&m_mutex);
    const bool current = receiver == SimCodes::Identifier::OutputCurrentReceiver;
    return m_model.factors.value(receiver, current ? CurrentFactor : VoltageFactor);
}

double SimLab::measure(quint8 receiver, const SimSetup& setup) const
{
    const QMutexLocker locker(&m_mutex);
    return measureLocked(receiver, setup);
}

qint32 SimLab::sample(quint8 receiver, const SimSetup& setup) const
{
    return SimRaw::sample(measure(receiver, setup), factor(receiver));
}

// Call with the lock held. Each call uses up one value of a changing list until the last, which
// then stays: 500, 800 gives 500 once and 800 from then on. An empty list falls back to the fixed
// contact.
double SimLab::contact(int socket) const
{
    const auto changing = m_model.changingContacts.find(socket);
    if (changing == m_model.changingContacts.end() || changing.value().isEmpty())
        return m_model.contacts.value(socket, DefaultContact);
    const double ohms = changing.value().first();
    if (changing.value().size() > 1)
        changing.value().removeFirst();
    return ohms;
}

double SimLab::measureLocked(quint8 receiver, const SimSetup& setup) const
{
    using namespace SimCodes::Identifier;
    // The electrodes that really are on each row, as positions in ascending order.
    QMap<int, QList<int>> rows;
    for (auto hub = setup.switches.cbegin(); hub != setup.switches.cend(); ++hub) {
        for (const SimSetup::Switch& module : hub.value()) {
            for (auto line = module.lines.cbegin(); line != module.lines.cend(); ++line) {
                // Crossing moves the whole line to another row of the same hub, while open and
                // touching relays are still looked up by the commanded line.
                const int row = m_model.crossed.value({hub.key(), line.key()}, line.key());
                for (const quint8 relay : line.value()) {
                    const int socket = position(hub.key(), relay);
                    if (m_model.open.contains({socket, line.key()}) || m_model.open.contains({socket, -1}))
                        continue;
                    rows[row].append(socket);
                    const auto touched = m_model.touching.constFind({socket, line.key()});
                    if (touched != m_model.touching.cend())
                        rows[touched.value()].append(socket);
                }
            }
        }
    }
    // A relay can reach a row twice, by touching or through two modules. Without the removal it
    // would count as two electrodes; the order makes first and last the lowest and highest.
    for (QList<int>& sockets : rows) {
        std::sort(sockets.begin(), sockets.end());
        sockets.erase(std::unique(sockets.begin(), sockets.end()), sockets.end());
    }

    const double voltage = setup.outputVoltage();
    QHash<int, double> potentials;
    double current = 0.0;
    const QList<int> driven = rows.value(0);
    // The two outermost electrodes take half the voltage each, with opposite signs; those between
    // get no potential. Current flows only if a leak joins exactly these two.
    if (driven.size() >= 2) {
        const int a = driven.first();
        const int b = driven.last();
        potentials.insert(a, voltage / 2.0);
        potentials.insert(b, -voltage / 2.0);
        const auto leak = m_model.leaks.constFind({a, b});
        if (leak != m_model.leaks.cend())
            current = voltage / leak.value();
    } else if (driven.size() == 1) {
        potentials.insert(driven.first(), voltage);
        // Only the current receiver uses up a changing contact, so voltage samples taken in
        // between don't advance the list.
        current = voltage / (receiver == OutputCurrentReceiver ? contact(driven.first())
                                                               : m_model.contacts.value(driven.first(), DefaultContact));
    } else {
        // With nothing on row 0 the fixture's 10000 ohms carry the current: 100 V gives 0.01 A,
        // and 0.47 V between electrodes 0 and 49 of hub 0.
        current = voltage / (SeriesResistance + ReferenceResistance);
        potentials.insert(position(0, CalibrationLow), current * ReferenceResistance / 2.0);
        potentials.insert(position(0, CalibrationHigh), -current * ReferenceResistance / 2.0);
    }
    // A joined electrode takes its partner's potential, but one that is driven itself keeps its
    // own.
    for (auto joined = m_model.loop.cbegin(); joined != m_model.loop.cend(); ++joined) {
        if (potentials.contains(joined.key()) && !potentials.contains(joined.value()))
            potentials.insert(joined.value(), potentials.value(joined.key()));
    }

    double value = 0.0;
    if (receiver == OutputCurrentReceiver) {
        value = current;
    } else if (receiver >= FirstInputVoltageReceiver && receiver <= LastInputVoltageReceiver) {
        // Channel 0 reads within row 1, channel 1 between rows 1 and 2, channel 2 within row 2,
        // channel 3 between rows 2 and 3.
        const int channel = receiver - FirstInputVoltageReceiver;
        const QList<int> m = rows.value(channel % 2 == 0 ? channel / 2 + 1 : (channel + 1) / 2);
        const QList<int> n = rows.value(channel % 2 == 0 ? channel / 2 + 1 : (channel + 3) / 2);
        const bool enough = channel % 2 == 0 ? m.size() >= 2 : !m.isEmpty() && !n.isEmpty();
        // Even: lowest against highest of its row; odd: highest of one row against lowest of the next.
        const int plus = channel % 2 == 0 ? (enough ? m.first() : -1) : (enough ? m.last() : -1);
        const int minus = channel % 2 == 0 ? (enough ? m.last() : -1) : (enough ? n.first() : -1);
        // A missing electrode, or one without a potential, leaves the reading at 0.
        if (enough && potentials.contains(plus) && potentials.contains(minus))
            value = potentials.value(plus) - potentials.value(minus);
        if (setup.swapped.contains(receiver))
            value = -value;
    } else {
        return 0.0;
    }
    // Applies to the current as well, unlike the swap above; on a voltage receiver the two
    // together cancel out.
    if (m_model.reversed.contains(receiver))
        value = -value;
    return value * m_model.gains.value(receiver, 1.0);
}
