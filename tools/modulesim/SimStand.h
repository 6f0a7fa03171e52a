#pragma once
// The simulator's sample source for the production stand: a switch module under test in slot 2 of the main
// unit (hub 0), its relays between the transmitter and the receivers, with named faults. Any thread: setters
// from a test, samples from the simulator, under one lock.
//     stand.attach(sim);
//     stand.stuckRelay(4).leakRow(2, 3);

#include "ModuleSim.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QtGlobal>

#include <functional>

class SimStand
{
public:
    static constexpr int EveryRow = -1;

    SimStand();

    // Gives the samples of every receiver that has none of its own, until the simulator's source is reset.
    void attach(ModuleSim& sim);

    // Faults of the module under test; each holds until reset().
    // The relay of that row never closes; without a row, on every row.
    SimStand& stuckRelay(quint8 relay, int row = EveryRow);
    // Row into carries what row from carries whenever it carries nothing of its own, switched off or not.
    SimStand& leakRow(quint8 from, quint8 into);
    // The contact of the relay has this resistance instead of the healthy one.
    SimStand& highContact(quint8 relay, double ohms);
    // The insulation between the relay and the next one has this resistance instead of the healthy one.
    SimStand& leakyInsulation(quint8 relay, double ohms);
    // The row stays on when SOff switches it off.
    SimStand& ignoreOff(quint8 row);

    // The factor the receiver reports (ModuleSim::receiver(r).setFactor): a raw sample is the value over it.
    SimStand& setFactor(quint8 receiver, float factor);

    // Back to a sound module, factors 1.0.
    void reset();

    // What the receiver reads with the modules told as in setup: mV for an input-voltage receiver; for the
    // output-current receiver the current in mA through one relay on the current line, or the mV over the
    // reference resistor in the insulation path between two relays on it.
    double measure(quint8 receiver, const SimSetup& setup);
    // The raw sample: the value over the receiver's factor, in the 24 bits of a sample.
    qint32 sample(quint8 receiver, const SimSetup& setup);

private:
    struct Model
    {
        QSet<QPair<int, quint8>> stuckRelays; // row (or EveryRow), relay
        QSet<quint8> ignoredOffs;
        QMap<quint8, quint8> leaks; // into, from
        QHash<quint8, double> contacts;
        QHash<quint8, double> insulations;
        QHash<quint8, float> factors;
    };

    // A setter's change to the model, under the lock.
    SimStand& change(const std::function<void(Model&)>& function);
    float factor(quint8 receiver) const;
    // The relays closed on each row that is not switched off, as the last SApply left them.
    QMap<quint8, QSet<quint8>> closedRows(const SimSetup& setup) const;
    // The voltage across a row from its lower to its higher relay: only relays that the current line drives
    // carry any, so a row with a relay on a dead terminal reads nothing.
    double rowVoltage(const QMap<quint8, QSet<quint8>>& rows, quint8 row, double drive) const;
    double outputCurrentReading(const QSet<quint8>& currentLine, double drive) const;

    mutable QMutex m_mutex;
    Model m_model;
};
