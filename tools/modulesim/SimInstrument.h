#pragma once
// The simulated modules of every hub, their scripted events and the log of received frames, behind one lock.
// receive() and connection() are called on the simulator thread; everything else from any thread.

#include "SimFrame.h"
#include "SimModuleState.h"
#include "SimOutput.h"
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

    // The condition is tested under the lock.
    bool waitFor(const std::function<bool()>& condition, int timeout);
    void build();
    QList<SimOutput> respond(SimModuleState& module, const QCanBusFrame& frame);

    QElapsedTimer m_clock;
    mutable QMutex m_mutex;
    QWaitCondition m_changed;        // woken on every logged frame and connection change
    int m_hubs = 1;                  // guarded by m_mutex, like all below
    QMap<quint16, SimModuleState> m_modules;
    QList<Armed> m_armed;
    QList<SimFrame> m_received;
    int m_connections = 0;
};
