#pragma once
// The simulator's sample source for a homogeneous half-space under the electrode line, driven and seen
// through the switched lines. Any thread: setters from a test, samples from the simulator, under one lock.

#include "ModuleSim.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QtGlobal>

#include <functional>
#include <random>

class SimGround
{
public:
    SimGround();

    // Gives the samples of every receiver that has none of its own, until the simulator's source is reset.
    void attach(ModuleSim& sim);

    // Electrode e of hub h lies at (h * 50 + e) * spacing along the line.
    SimGround& setResistivity(double ohmMetres);
    SimGround& setSpacing(double metres);
    // The current electrodes are hemispheres of this radius: it bounds the potential next to an electrode
    // and gives the spreading resistance between A and B.
    SimGround& setElectrodeRadius(double metres);
    // What the transmitter sees between A and B, as if contact resistances made up the difference;
    // 0 for the spreading resistance alone.
    SimGround& setLoadResistance(double ohms);
    // The contact resistance of an electrode (ohms): in the transmitter's path whenever the electrode is
    // on line 0, never in a potential.
    SimGround& setContactResistance(quint8 hub, quint8 electrode, double ohms);
    // A resistor between two electrodes of a hub takes the place of the ground between them: the current
    // from one to the other passes it, and they lie at +I R / 2 and -I R / 2. 0 takes it away.
    SimGround& setResistor(quint8 hub, quint8 a, quint8 b, double ohms);
    // A bridge resistance in the transmitter's path, across which the output-current receiver reads
    // I R (mV) instead of the current; 0 for the plain current.
    SimGround& setBridgeResistance(double ohms);
    // The natural potential of an electrode (mV), in every difference that it takes part in.
    SimGround& setSelfPotential(quint8 hub, quint8 electrode, double millivolts);
    // Standard deviations of the Gaussian noise of every input-voltage sample (mV) and current sample (mA).
    SimGround& setNoise(double millivolts);
    SimGround& setCurrentNoise(double milliamperes);
    // From the k-th pulse after this call on the circuit is open and no current flows; 0 closes it again.
    SimGround& setOpenFromPulse(int k);
    // The output-current receiver sees the current the wrong way round, as with the transmitter's leads crossed.
    SimGround& setCrossedLeads(bool crossed);
    // The factor the receiver reports (ModuleSim::receiver(r).setFactor): a raw sample is the value over it.
    SimGround& setFactor(quint8 receiver, float factor);

    // Back to the defaults of construction: 100 ohm m, 1 m spacing, 1 cm electrodes, the spreading resistance,
    // no contact resistance, resistor or bridge, no natural potential, no noise, a closed circuit, straight
    // leads, factors 1.0.
    void reset();

    // What the receiver measures with the modules told as in setup: mA for the output-current receiver,
    // mV for an input-voltage receiver.
    double measure(quint8 receiver, const SimSetup& setup);
    // The raw sample: the measured value over the receiver's factor, in the 24 bits of a sample.
    qint32 sample(quint8 receiver, const SimSetup& setup);
    // The ohms the transmitter sees between two electrode positions (h * 50 + e), contacts and bridge included.
    double loadResistance(int a, int b) const;

private:
    // The electrodes that meet the A/M and the B/N side of a line, by position; -1 for none.
    struct Terminals
    {
        int am = -1;
        int bn = -1;
    };

    float factor(quint8 receiver) const;
    Terminals terminals(const SimSetup& setup, quint8 line) const;
    double current(const SimSetup& setup) const;
    double potential(const SimSetup& setup, int position) const;
    double difference(const SimSetup& setup, int m, int n) const;
    double loadResistanceLocked(int a, int b) const;
    double resistorLocked(int a, int b) const;
    void countPulse(const SimSetup& setup);

    // Everything a test sets, and what the ground has seen of the transmitter.
    struct Model
    {
        double resistivity = 100.0;
        double spacing = 1.0;
        double electrodeRadius = 0.01;
        double loadResistance = 0.0;
        QHash<int, double> selfPotentials;
        QHash<int, double> contactResistances;
        // By the lower position, then the higher.
        QHash<QPair<int, int>, double> resistors;
        double bridgeResistance = 0.0;
        double noise = 0.0;
        double currentNoise = 0.0;
        int openFromPulse = 0;
        bool crossedLeads = false;
        QHash<quint8, float> factors;
        // Pulses seen in the samples: the polarity alternates, so every change of direction is one.
        SimSetup::Output lastDirection = SimSetup::Output::Off;
        int pulses = 0;
        // The same noise on every run, so that a failing test fails again.
        std::mt19937 random{1};
    };

    // A setter's change to the model, under the lock.
    SimGround& change(const std::function<void(Model&)>& function);

    mutable QMutex m_mutex;
    Model m_model;
};
