/*
 * Joins the simulated instrument to a CAN hub that lives on a thread of its own. Calls that need
 * the hub run on that thread and block until they are done, so their result is ready on return;
 * settings, logs and waits go straight to the instrument, which the hub shares. A scripted output
 * is either sent through the hub at once or armed in the instrument until its moment comes.
 */
#include "ModuleSim.h"

#include "SimHub.h"
#include "SimInstrument.h"
#include "SimOutput.h"

#include <QMetaObject>

ModuleSim::ModuleSim(int hubs)
    : m_instrument(std::make_unique<SimInstrument>(hubs))
    , m_hub(new SimHub(m_instrument.get()))
{
    m_thread.setObjectName(QStringLiteral("modulesim"));
    // From here on, queued calls to the hub run on m_thread. A blocking one would never return
    // while that thread is not running, so start() and openDevice() start it first.
    m_hub->moveToThread(&m_thread);
}

ModuleSim::~ModuleSim()
{
    if (m_thread.isRunning()) {
        // The hub has to shut down on the thread it lives on, while that thread's event loop still
        // runs. Only after wait() can nothing else be using the hub, so it is deleted from here,
        // and before the instrument it points to.
        QMetaObject::invokeMethod(m_hub, [this] { m_hub->shutdown(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    delete m_hub;
}

bool ModuleSim::start()
{
    // openDevice() may have started the thread already.
    if (!m_thread.isRunning())
        m_thread.start();
    bool listening = false;
    // Capturing a local by reference is sound only because the call blocks until the lambda has
    // run.
    QMetaObject::invokeMethod(m_hub, [this, &listening] { listening = m_hub->listen(); },
                              Qt::BlockingQueuedConnection);
    return listening;
}

bool ModuleSim::openDevice(const QString& plugin, const QString& interface)
{
    if (!m_thread.isRunning())
        m_thread.start();
    bool open = false;
    QString error;
    QMetaObject::invokeMethod(m_hub, [&] { open = m_hub->openDevice(plugin, interface, error); },
                              Qt::BlockingQueuedConnection);
    if (!open)
        qWarning("modulesim: cannot open %s on %s: %s", qPrintable(plugin), qPrintable(interface), qPrintable(error));
    return open;
}

void ModuleSim::setVerbose(bool verbose)
{
    // Before the thread runs nobody else touches the hub, so it can be set directly; a blocking
    // call would hang.
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(m_hub, [this, verbose] { m_hub->setVerbose(verbose); }, Qt::BlockingQueuedConnection);
    else
        m_hub->setVerbose(verbose);
}

void ModuleSim::setHubs(int hubs)
{
    m_instrument->setHubs(hubs);
}

int ModuleSim::hubs() const
{
    return m_instrument->hubs();
}

SimModule ModuleSim::module(quint8 hub, quint8 hardwareIdentifier)
{
    return SimModule(m_instrument.get(), hub, hardwareIdentifier);
}

SimModule ModuleSim::supplyManager(quint8 hub)
{
    return module(hub, SimCodes::Identifier::SupplyManager);
}

SimModule ModuleSim::transmitter()
{
    return module(0, SimCodes::Identifier::Transmitter);
}

SimModule ModuleSim::transmitterController()
{
    return module(0, SimCodes::Identifier::TransmitterController);
}

SimModule ModuleSim::controllerBoard()
{
    return module(0, SimCodes::Identifier::ControllerBoard);
}

SimModule ModuleSim::lhTransceiver(quint8 hub)
{
    return module(hub, SimCodes::Identifier::LHTransceiver);
}

SimModule ModuleSim::switchModule(quint8 hub, int block)
{
    // Block 0 selects the first switch module, any other number the second.
    return module(hub, block == 0 ? SimCodes::Identifier::SwitchBlock0 : SimCodes::Identifier::SwitchBlock1);
}

SimModule ModuleSim::receiver(quint8 hardwareIdentifier)
{
    return module(0, hardwareIdentifier);
}

void ModuleSim::inject(const QCanBusFrame& frame, const SimWhen& when)
{
    inject(QList<QCanBusFrame>{frame}, when);
}

void ModuleSim::inject(const QList<QCanBusFrame>& frames, const SimWhen& when)
{
    SimOutput output;
    output.frames = frames;
    schedule(when, output);
}

void ModuleSim::failure(quint8 message, quint8 reason, const SimWhen& when, quint8 hub)
{
    using namespace SimCodes;
    // The message decides who sends it: SMOff the supply manager, TCOff the controller, anything
    // else the transmitter. SMOff (28) with reason 3 on hub 2 has the payload 1c 03 and the id 200
    // plus the supply manager's identifier.
    quint8 source = Identifier::Transmitter;
    if (message == Message::SMOff)
        source = Identifier::SupplyManager;
    else if (message == Message::TCOff)
        source = Identifier::TransmitterController;
    QByteArray payload;
    payload.append(char(message)).append(char(reason));
    inject(QCanBusFrame(frameId(hub, source), payload), when);
}

void ModuleSim::batch(const QList<QCanBusFrame>& frames, const SimWhen& when)
{
    SimOutput output;
    output.kind = SimOutput::Kind::Batch;
    output.frames = frames;
    schedule(when, output);
}

void ModuleSim::deviceError(const QString& text, QCanBusDevice::CanBusError error, const SimWhen& when)
{
    SimOutput output;
    output.kind = SimOutput::Kind::DeviceError;
    output.errorText = text;
    output.error = error;
    schedule(when, output);
}

// All scripted outputs end here. One with a condition is stored in the instrument and the call
// returns; an immediate one has been handed to the hub before the call returns.
void ModuleSim::schedule(const SimWhen& when, const SimOutput& output)
{
    if (!when.immediate()) {
        m_instrument->arm(when, output);
        return;
    }
    SimOutput now = output;
    now.delay = when.delay();
    // On the simulator's own thread, as in a callback, a blocking queued call would wait for
    // itself for ever, so the hub is called directly.
    if (QThread::currentThread() == &m_thread)
        m_hub->send(now);
    else
        QMetaObject::invokeMethod(m_hub, [this, now] { m_hub->send(now); }, Qt::BlockingQueuedConnection);
}

void ModuleSim::setSampleSource(const SampleSource& source)
{
    m_instrument->setSampleSource(source);
}

void ModuleSim::setPeer(const std::function<QList<QCanBusFrame>(const QCanBusFrame& frame)>& peer)
{
    m_instrument->setPeer(peer);
}

SimSetup ModuleSim::setup() const
{
    return m_instrument->setup();
}

QList<SimAcquisition> ModuleSim::acquisitions() const
{
    return m_instrument->acquisitions();
}

QList<SimFrame> ModuleSim::received() const
{
    return m_instrument->received();
}

bool ModuleSim::waitForFrames(int count, int timeout)
{
    // The wait is on the instrument and not on the hub's thread, which must stay free to take in
    // the frames waited for.
    return m_instrument->waitForFrames(count, timeout);
}

void ModuleSim::sync()
{
    // Makes the same choice as schedule(); with no thread running there is nothing to read and the
    // call returns at once.
    if (QThread::currentThread() == &m_thread)
        m_hub->drain();
    else if (m_thread.isRunning())
        QMetaObject::invokeMethod(m_hub, [this] { m_hub->drain(); }, Qt::BlockingQueuedConnection);
}

bool ModuleSim::waitForConnection(int count, int timeout)
{
    return m_instrument->waitForConnections(count, timeout);
}

int ModuleSim::connections() const
{
    return m_instrument->connections();
}

double ModuleSim::elapsed() const
{
    return m_instrument->now();
}

void ModuleSim::clear()
{
    m_instrument->clear();
}

void ModuleSim::reset()
{
    m_instrument->reset();
}
