/*
 * Switches the hardware off from a thread of its own and tells other threads which stage it has
 * reached. run() takes the main unit's stages in order, and a stage that fails asks the supply
 * manager of hub 0 for a reset and ends that chain; the switches of further hubs follow either
 * way. Stages that need an answer send, wait and retry a fixed number of times. The stage is the
 * state shared with callers of state(), under m_stateMutex.
 */
#include "hardware/CrashThread.h"

#include "hardware/Assistant.h"
#include "hardware/Commands.h"
#include "hardware/Hardware.h"
#include "hardware/Hubs.h"
#include "hardware/ToolBoard.h"

#include <QMutexLocker>

namespace {

// Workers never issue this command identifier, so a late reply to a worker cannot pass for one of ours.
constexpr quint8 CommandIdentifier = 255;
// Used for every reply here instead of the time-outs in the Commands table. A silent module costs
// tryCommand() about 3 * (15 + 10) = 75 ms, as the pause follows the last try too.
constexpr quint16 TimeOut = 15;
constexpr int Tries = 3;
constexpr unsigned long TryPause = 10;
constexpr unsigned long MainUnitResetPause = 100;
constexpr unsigned long ResetSettlePause = 5000;

} // namespace

CrashThread::CrashThread(QObject* parent)
    : Thread(parent)
{
}

QString CrashThread::state()
{
    // Copied under the lock, so that the translation runs without holding it.
    State state;
    {
        const QMutexLocker locker(&m_stateMutex);
        state = m_state;
    }
    switch (state) {
    case Transmitter:
        return tr("Trying to switch off the transmitter...");
    case TransmitterController:
        return tr("Trying to switch off the transmitter controller...");
    case Switches:
        return tr("Trying to switch off the switches...");
    case Receivers:
        return tr("Trying to switch off the receivers...");
    case Supply:
        return tr("Trying to switch off the supply...");
    case Idle:
        break;
    }
    return tr("Mining bitcoin...");
}

void CrashThread::setState(State state)
{
    const QMutexLocker locker(&m_stateMutex);
    m_state = state;
}

void CrashThread::run()
{
    using namespace Hardware;
    // Two sends with no wait, retry or reset; the reported state stays as it was.
    if (ToolBoard::on()) {
        sendCommand(0, Transmitter::Property::HardwareIdentifier, Transmitter::Command::TStop, CommandIdentifier,
                    QByteArray());
        sendCommand(0, Receiver::Property::BroadcastHardwareIdentifier, Receiver::Command::RStop, QByteArray());
        return;
    }
    // The && skips the later stages once one fails, since that stage has already tried to reset
    // hub 0.
    transmitter() && transmitterController() && switches() && receivers();
    externalSwitches();
    setState(Idle);
}

// The command must be in Commands::All, because replyOf() dereferences the entry it finds.
bool CrashThread::tryCommand(quint8 hub, quint8 hardwareIdentifier, quint8 command)
{
    const quint8 reply = Commands::replyOf(command);
    for (int i = 0; i < Tries; ++i) {
        if (sendCommand(hub, hardwareIdentifier, command, CommandIdentifier, QByteArray())
            && waitMessage(hub, hardwareIdentifier, reply, CommandIdentifier, TimeOut))
            return true;
        QThread::msleep(TryPause);
    }
    return false;
}

bool CrashThread::transmitter()
{
    using namespace Hardware::Transmitter;
    setState(Transmitter);
    // TDischarge goes out only after TStop is confirmed, and its own reply is not awaited. If
    // sending it fails, the next try starts again from TStop.
    for (int i = 0; i < Tries; ++i) {
        if (sendCommand(0, Property::HardwareIdentifier, Command::TStop, CommandIdentifier, QByteArray())
            && waitMessage(0, Property::HardwareIdentifier, Commands::replyOf(Command::TStop), CommandIdentifier,
                           TimeOut)
            && sendCommand(0, Property::HardwareIdentifier, Command::TDischarge, CommandIdentifier, QByteArray()))
            return true;
        QThread::msleep(TryPause);
    }
    reset(0);
    return false;
}

bool CrashThread::transmitterController()
{
    // This model has no transmitter controller to switch off.
    return true;
}

bool CrashThread::switches()
{
    using namespace Hardware::Switch::Property;
    setState(Switches);
    if (s(0, HardwareIdentifiers[0]) && s(0, HardwareIdentifiers[1]))
        return true;
    reset(0);
    return false;
}

bool CrashThread::receivers()
{
    using namespace Hardware::Receiver;
    setState(Receivers);
    // No module answers the broadcast, so only a failed send shows here; the pings below check
    // each receiver.
    if (!sendCommand(0, Property::BroadcastHardwareIdentifier, Command::RStop, QByteArray())) {
        reset(0);
        return false;
    }
    for (const quint8 hardwareIdentifier : Assistant::receiversHardwareIdentifiers()) {
        if (!r(hardwareIdentifier)) {
            reset(0);
            return false;
        }
    }
    return true;
}

void CrashThread::externalSwitches()
{
    using namespace Hardware::Switch::Property;
    setState(Switches);
    // Hub 0 was handled by switches(). With hubs() == 3 this visits 1 and 2, and a failing hub is
    // reset without ending the loop.
    for (int hub = 1; hub < Hubs::instance()->hubs(); ++hub) {
        if (!(s(quint8(hub), HardwareIdentifiers[0]) && s(quint8(hub), HardwareIdentifiers[1])))
            reset(quint8(hub));
    }
}

bool CrashThread::s(quint8 hub, quint8 hardwareIdentifier)
{
    return tryCommand(hub, hardwareIdentifier, Hardware::Switch::Command::SReset);
}

bool CrashThread::r(quint8 hardwareIdentifier)
{
    return tryCommand(0, hardwareIdentifier, Hardware::General::Command::Ping);
}

bool CrashThread::reset(quint8 hub)
{
    using namespace Hardware::SupplyManager;
    setState(Supply);
    if (hub == 0)
        QThread::msleep(MainUnitResetPause);
    const bool reset = tryCommand(hub, Property::HardwareIdentifier, Command::SMReset);
    // Only a confirmed reset is given time to settle, which holds this thread for 5 s per hub.
    if (reset)
        QThread::msleep(ResetSettlePause);
    return reset;
}
