#pragma once
// The simulated modules of every hub, their scripted events, the receivers' acquisition and the log of
// received frames, behind one lock. receive(), connection() and the two sample calls are made on the
// simulator thread; everything else from any thread.

#include "SimAcquisition.h"
#include "SimFrame.h"
#include "SimModuleState.h"
#include "SimOutput.h"
#include "SimSetup.h"
#include "SimWhen.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QWaitCondition>

#include <functional>

class SimInstrument
{
public:
    // The raw value of a receiver's sample of the given index, from what the modules were told.
    using SampleSource = std::function<qint32(quint8 receiver, int index, const SimSetup& setup)>;

    // One sample due to go out; its value comes from the source when fromSource is set.
    struct Sample
    {
        quint8 receiver;
        int index;
        bool fromSource;
        qint32 value;
    };

    // A device outside the instrument model: what it sends back for a data frame, called under the lock.
    using Peer = std::function<QList<QCanBusFrame>(const QCanBusFrame& frame)>;

    explicit SimInstrument(int hubs);

    // Milliseconds since construction, on the clock of the log.
    double now() const;

    // A frame from a hub client: logs it and returns what the modules and the armed events send.
    QList<SimOutput> receive(const QCanBusFrame& frame, int client, double time);
    // A client has named its bus (+1) or left (-1).
    void connection(int change);
    int connections() const;

    // Rebuilds every module with its defaults.
    void setHubs(int hubs);
    int hubs() const;

    // Runs the function on the module under the lock; a module that is not on the bus is created silent.
    void change(quint8 hub, quint8 hardwareIdentifier, const std::function<void(SimModuleState&)>& function);
    SimModuleState state(quint8 hub, quint8 hardwareIdentifier) const;

    // Keeps the output until its moment has come; an immediate moment is the caller's to send.
    void arm(const SimWhen& when, const SimOutput& output);

    // When the next sample of the running acquisition is due, or -1 when none is.
    double nextSampleTime() const;
    // The samples due by then, logged as sent; the source and a snapshot of the setup for those whose value
    // the source gives, to be called outside the lock.
    QList<Sample> takeSamples(double time, SampleSource& source, SimSetup& setup);
    void setSampleSource(const SampleSource& source);
    void setPeer(const Peer& peer);
    SimSetup setup() const;
    QList<SimAcquisition> acquisitions() const;

    QList<SimFrame> received() const;
    void clear();
    void reset();

    // The caller's events are served while it waits.
    bool waitForFrames(int count, int timeout);
    bool waitForConnections(int count, int timeout);

private:
    struct Armed
    {
        SimWhen when;
        int seen = 0;
        SimOutput output;
    };

    // One receiver's part in the running acquisition: sample k is due one period after sample k - 1.
    struct Run
    {
        quint8 receiver;
        double period;
        int count;    // the samples asked for and the extra ones
        int next = 0; // index of the next sample
    };

    // The condition is tested under the lock.
    bool waitFor(const std::function<bool()>& condition, int timeout);
    void build();
    QList<SimOutput> respond(SimModuleState& module, const QCanBusFrame& frame, double time);
    void startAcquisition(double time, quint16 samples);
    void stopAcquisition(double time);
    SimSetup setupLocked() const;

    QElapsedTimer m_clock;
    mutable QMutex m_mutex;
    QWaitCondition m_changed;        // woken on every logged frame and connection change
    int m_hubs = 1;                  // guarded by m_mutex, like all below
    QMap<quint16, SimModuleState> m_modules;
    QList<Armed> m_armed;
    QList<SimFrame> m_received;
    int m_connections = 0;
    QList<Run> m_runs;                    // empty while no acquisition runs
    double m_acquisitionStart = 0;
    int m_acquisition = -1;               // index of the running acquisition in the log, -1 once cleared
    QList<SimAcquisition> m_acquisitions;
    SampleSource m_sampleSource;
    Peer m_peer;
};
