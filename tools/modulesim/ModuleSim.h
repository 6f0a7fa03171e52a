#pragma once
// The instrument's modules, simulated on the virtual CAN bus: owns the hub on 127.0.0.1:35468 and answers
// on its own thread, so replies never wait for a test's event loop. Every member may be called from any
// thread; the waits serve the calling thread's events meanwhile.

#include "SimAcquisition.h"
#include "SimCodes.h"
#include "SimFrame.h"
#include "SimModule.h"
#include "SimSetup.h"
#include "SimWhen.h"

#include <QCanBusDevice>
#include <QList>
#include <QThread>

#include <functional>
#include <memory>

class SimHub;
struct SimOutput;
class SimInstrument;

class ModuleSim
{
public:
    // The raw value of a receiver's sample of the given index (from 0), from what the modules were told.
    using SampleSource = std::function<qint32(quint8 receiver, int index, const SimSetup& setup)>;

    explicit ModuleSim(int hubs = 1);
    ~ModuleSim();

    ModuleSim(const ModuleSim&) = delete;
    ModuleSim& operator=(const ModuleSim&) = delete;

    // Starts the thread and listens; false when the hub's port is taken.
    bool start();
    // Plays the modules on a CAN device of a Qt plug-in too ("socketcan", "can0"), or alone when start()
    // is left out; false, with a warning that tells why, when the device cannot open. The device is no
    // connection of the hub.
    bool openDevice(const QString& plugin, const QString& interface);
    // Prints every line in and out on standard output.
    void setVerbose(bool verbose);
    // Rebuilds every module with its defaults.
    void setHubs(int hubs);
    int hubs() const;

    SimModule module(quint8 hub, quint8 hardwareIdentifier);
    SimModule supplyManager(quint8 hub = 0);
    SimModule transmitter();
    SimModule transmitterController();
    // The board the server runs on, on the main unit.
    SimModule controllerBoard();
    // Identifier 239 of a further hub.
    SimModule lhTransceiver(quint8 hub);
    SimModule switchModule(quint8 hub, int block);
    SimModule receiver(quint8 hardwareIdentifier);

    // Scripted events. An immediate one has reached the sockets when the call returns.
    void inject(const QCanBusFrame& frame, const SimWhen& when = SimWhen::now());
    void inject(const QList<QCanBusFrame>& frames, const SimWhen& when = SimWhen::now());
    // TOff from the transmitter, SMOff from the supply manager of the hub, TCOff from the controller.
    void failure(quint8 message, quint8 reason, const SimWhen& when = SimWhen::now(), quint8 hub = 0);
    // One framesReceived with all frames for the test plug-in; Qt's plug-in gets them one by one.
    void batch(const QList<QCanBusFrame>& frames, const SimWhen& when = SimWhen::now());
    // errorOccurred of the test plug-in.
    void deviceError(const QString& text, QCanBusDevice::CanBusError error = QCanBusDevice::ReadError,
                     const SimWhen& when = SimWhen::now());

    // Gives the samples of every receiver without samples of its own. Called on the simulator thread as
    // each sample goes out, outside the simulator's lock; an empty function takes it away.
    void setSampleSource(const SampleSource& source);
    // A device on the bus outside the instrument model, such as the laboratory's echo device: it sees every
    // data frame and gives the frames it sends back. Called on the simulator thread under the simulator's
    // lock, so it must not call back into the simulator; reset() takes it away.
    void setPeer(const std::function<QList<QCanBusFrame>(const QCanBusFrame& frame)>& peer);
    // What the modules have been told so far.
    SimSetup setup() const;
    // Every acquisition since the last clear, oldest first.
    QList<SimAcquisition> acquisitions() const;

    // Every frame the hub's clients wrote, oldest first.
    QList<SimFrame> received() const;
    bool waitForFrames(int count, int timeout = 5000);
    // Until the hub has read every line that has reached its sockets: a frame that came in just before a
    // report is then in received(), even when the simulator's thread has not run since.
    void sync();
    // Waits until that many clients have sent their connect line, as a CAN device does once connected.
    bool waitForConnection(int count = 1, int timeout = 5000);
    int connections() const;
    // Milliseconds on the clock of received().
    double elapsed() const;

    // Empties the log and the counters; faults and data stay.
    void clear();
    // Back to the state after construction, but for the connections.
    void reset();

private:
    void schedule(const SimWhen& when, const SimOutput& output);

    std::unique_ptr<SimInstrument> m_instrument;
    QThread m_thread;
    SimHub* m_hub;
};
