#pragma once
// The simulator's sample source for the laboratory: what the laboratory wires to the instrument for its
// system tests, seen through the switched rows. Any thread: setters from a test, samples from the
// simulator, under one lock. Setters chain:
//     lab.openRelay(0, 12, 3).crossRows(0, 2, 4).setGain(9, 1.02);
//
// The wiring, on every hub alike:
// - The transmitter drives row 0. With two or more electrodes on it, the lowest is held at +U/2 and the
//   highest at -U/2 (TAB; TBA the other way round), U the voltage of the last TSet, and the current is U over
//   what joins the two sockets: a leak of the cable pair, else nothing (the pair is insulated). With one
//   electrode on it, that socket is held at U against the common return and the current is U over its
//   contact resistance. With none, the output feeds the calibration fixture: a series resistance and the
//   reference between sockets 0 and 49 of hub 0, whose two ends carry the voltage across the reference.
// - The integrity cable (setLoop) joins socket x of the lower half of a range to socket x + half.
// - A row receiver of channel k reads row k / 2 + 1 between its lowest and highest electrode, an odd
//   channel c the highest electrode of row (c + 1) / 2 against the lowest of row (c + 3) / 2; a row with
//   fewer than the two electrodes it needs, or an electrode that nothing drives, reads 0. The current
//   receiver 4 reads the current in mA. RSwap turns the sign.

#include "ModuleSim.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QtGlobal>

class SimLab
{
public:
    SimLab();

    // Gives the samples of every receiver that has none of its own and tells each receiver module the
    // factor below, until the simulator is reset. Attach again after changing a factor.
    void attach(ModuleSim& sim);

    // Wiring.
    SimLab& setLoop(quint8 hub, quint8 firstRelay, quint8 lastRelay);
    SimLab& setContactResistance(quint8 hub, quint8 relay, double ohms);
    // A contact that changes from reading to reading: each sample of the current through that socket
    // alone takes the next value, and the last value stays.
    SimLab& setContactResistances(quint8 hub, quint8 relay, const QList<double>& ohms);
    // Receiver factors: mA or mV per count; 1/1024 for the current, 1/128 for the input voltages.
    SimLab& setFactor(quint8 receiver, float factor);

    // Faults, until reset(): a relay that does not close on a row (-1: on any row); a relay that, closed
    // on one row, touches another row as well (which a relay closed on every row hides); two rows of a hub
    // crossed in its switches, so that each takes the other's relays; a cable pair that leaks; a receiver
    // off its calibration by a gain; a receiver that reads the wrong way round.
    SimLab& openRelay(quint8 hub, quint8 relay, int row = -1);
    SimLab& touchRow(quint8 hub, quint8 relay, quint8 row, quint8 other);
    SimLab& crossRows(quint8 hub, quint8 row, quint8 other);
    SimLab& leak(quint8 hub, quint8 relay, quint8 other, double ohms);
    SimLab& setGain(quint8 receiver, double gain);
    SimLab& reverse(quint8 receiver);

    // Back to the defaults: no loop, contacts of 1000 ohms, a fixture of 9953 + 47 ohms, the factors
    // above, no faults.
    void reset();

    // mA for the current receiver, mV for an input-voltage receiver.
    double measure(quint8 receiver, const SimSetup& setup) const;
    // The measured value over the receiver's factor, in the 24 bits of a sample.
    qint32 sample(quint8 receiver, const SimSetup& setup) const;

private:
    struct Model
    {
        QHash<int, int> loop; // socket position to the one the cable joins it to, both ways
        QHash<int, double> contacts;
        // Socket to the values still to come; they move on as they are read.
        mutable QHash<int, QList<double>> changingContacts;
        QHash<quint8, float> factors;
        QSet<QPair<int, int>> open; // (position, row), row -1 for every row
        QHash<QPair<int, int>, int> touching; // (position, row) to the other row it touches
        QHash<QPair<int, int>, int> crossed; // (hub, row) to the row it lands on
        QHash<QPair<int, int>, double> leaks; // (lower position, higher position)
        QHash<quint8, double> gains;
        QSet<quint8> reversed;
    };

    float factor(quint8 receiver) const;
    double measureLocked(quint8 receiver, const SimSetup& setup) const;
    // The contact of one socket for this reading; a changing contact moves on to its next value.
    double contact(int socket) const;

    mutable QMutex m_mutex;
    Model m_model;
};
