/*
 * Computes what a receiver reads on a test stand from a setup snapshot and a model of faults. For
 * a measurement the applied relays are first reduced to those that really close on rows still on;
 * the receiver number then selects either a current reading or a row voltage, and sample() scales
 * the result to a raw value. Setters and measurements share the model under one mutex, which the
 * row and reading helpers expect measure() to hold already.
 */
#include "SimStand.h"

#include "SimRaw.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

constexpr quint8 CurrentLine = 0;
// The module under test sits in the slot of the first switch block on hub 0.
constexpr quint8 ModuleUnderTest = SimCodes::Identifier::SwitchBlock0;
// The stand's own parts, in ohms.
constexpr double ContactResistance = 0.1;
constexpr double SeriesResistance = 10.0;
constexpr double InsulationResistance = 1.0e12;
constexpr double ReferenceResistance = 9500.0;

} // namespace

SimStand::SimStand() = default;

void SimStand::reset()
{
    QMutexLocker locker(&m_mutex);
    // Factors go back to 1.0 along with the faults; the simulator's sample source stays attached.
    m_model = Model();
}

SimStand& SimStand::change(const std::function<void(Model&)>& function)
{
    // The mutex is not recursive, so function must not call a method of the stand that locks it.
    QMutexLocker locker(&m_mutex);
    function(m_model);
    return *this;
}

void SimStand::attach(ModuleSim& sim)
{
    // The source captures this, so the stand must outlive its use by the simulator.
    sim.setSampleSource([this](quint8 receiver, int, const SimSetup& setup) { return sample(receiver, setup); });
}

SimStand& SimStand::stuckRelay(quint8 relay, int row)
{
    return change([&](Model& model) { model.stuckRelays.insert({row, relay}); });
}

SimStand& SimStand::ignoreOff(quint8 row)
{
    return change([&](Model& model) { model.ignoredOffs.insert(row); });
}

SimStand& SimStand::leakRow(quint8 from, quint8 into)
{
    // Keyed by the receiving row: a second leak into the same row replaces the first.
    return change([&](Model& model) { model.leaks.insert(into, from); });
}

SimStand& SimStand::highContact(quint8 relay, double ohms)
{
    return change([&](Model& model) { model.contacts.insert(relay, ohms); });
}

SimStand& SimStand::leakyInsulation(quint8 relay, double ohms)
{
    return change([&](Model& model) { model.insulations.insert(relay, ohms); });
}

SimStand& SimStand::setFactor(quint8 receiver, float factor)
{
    return change([&](Model& model) { model.factors.insert(receiver, factor); });
}

QMap<quint8, QSet<quint8>> SimStand::closedRows(const SimSetup& setup) const
{
    const SimSetup::Switch module = setup.switches.value(0).value(ModuleUnderTest);
    QMap<quint8, QSet<quint8>> rows;
    for (auto line = module.lines.cbegin(); line != module.lines.cend(); ++line) {
        if (module.offLines.contains(line.key()) && !m_model.ignoredOffs.contains(line.key()))
            continue;
        QSet<quint8> relays;
        for (const quint8 relay : line.value()) {
            if (!m_model.stuckRelays.contains({EveryRow, relay}) && !m_model.stuckRelays.contains({line.key(), relay}))
                relays.insert(relay);
        }
        // A row with no relay left is omitted; a single relay is kept, since the contact reading
        // needs exactly one on the current line.
        if (!relays.isEmpty())
            rows.insert(line.key(), relays);
    }
    return rows;
}

double SimStand::rowVoltage(const QMap<quint8, QSet<quint8>>& rows, quint8 row, double drive) const
{
    // The transmitter drives the lower relay of the current line against its higher one.
    const QSet<quint8> current = rows.value(CurrentLine);
    // Without two relays on the current line no row reads anything, leaks included.
    if (drive == 0.0 || current.size() < 2)
        return 0.0;
    const quint8 a = *std::min_element(current.cbegin(), current.cend());
    const quint8 b = *std::max_element(current.cbegin(), current.cend());
    const auto own = [&](quint8 line) {
        const QSet<quint8> relays = rows.value(line);
        if (relays.size() < 2)
            return 0.0;
        const quint8 m = *std::min_element(relays.cbegin(), relays.cend());
        const quint8 n = *std::max_element(relays.cbegin(), relays.cend());
        // A relay on a terminal that the current line does not drive leaves the receiver's input open.
        return m == a && n == b ? drive : 0.0;
    };
    const double voltage = own(row);
    // A leak is followed one step only: with row 2 leaking into 3 and row 3 into 4, row 4 gets
    // nothing from row 2.
    if (voltage != 0.0 || !m_model.leaks.contains(row))
        return voltage;
    return own(m_model.leaks.value(row));
}

double SimStand::outputCurrentReading(const QSet<quint8>& currentLine, double drive) const
{
    if (drive == 0.0 || currentLine.isEmpty())
        return 0.0;
    if (currentLine.size() == 1) {
        // One relay closes the stand's contact loop through its series resistor.
        const quint8 relay = *currentLine.cbegin();
        // mV over ohms gives mA: with a healthy contact, 500000 / (0.1 + 10) is about 49505.
        return drive / (m_model.contacts.value(relay, ContactResistance) + SeriesResistance);
    }
    // Between two relays only the insulation carries current, through the reference resistor.
    const quint8 a = *std::min_element(currentLine.cbegin(), currentLine.cend());
    const quint8 b = *std::max_element(currentLine.cbegin(), currentLine.cend());
    // A fault is stored under the lower relay of a neighbouring pair: relays 4 and 5 use the entry
    // of 4, while 4 and 6 get the healthy value.
    const double insulation = b == a + 1 ? m_model.insulations.value(a, InsulationResistance)
                                         : InsulationResistance;
    // At 500000 mV, healthy insulation gives 0.00475 mV and a fault of 1.0e6 ohms gives 4750 mV.
    return drive * ReferenceResistance / insulation;
}

double SimStand::measure(quint8 receiver, const SimSetup& setup)
{
    using namespace SimCodes::Identifier;
    QMutexLocker locker(&m_mutex);
    const double drive = setup.outputVoltage();
    const QMap<quint8, QSet<quint8>> rows = closedRows(setup);
    if (receiver == OutputCurrentReceiver)
        return outputCurrentReading(rows.value(CurrentLine), drive);
    // The receiver of an even channel c reads row c / 2 + 1; the odd channels have no row.
    const int channel = receiver - FirstInputVoltageReceiver;
    // Channel 4, for example, passes and reads row 3.
    if (receiver < FirstInputVoltageReceiver || receiver > LastInputVoltageReceiver || channel % 2 != 0)
        return 0.0;
    return rowVoltage(rows, quint8(channel / 2 + 1), drive);
}

qint32 SimStand::sample(quint8 receiver, const SimSetup& setup)
{
    // Each of the two calls takes and releases the mutex itself; holding it here would deadlock,
    // and a setter may run between them.
    return SimRaw::sample(measure(receiver, setup), factor(receiver));
}

float SimStand::factor(quint8 receiver) const
{
    QMutexLocker locker(&m_mutex);
    return m_model.factors.value(receiver, 1.0f);
}
