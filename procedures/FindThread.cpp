/*
 * Pings the modules that one hub can carry and lists, by long name, whether each answered and with
 * what firmware number. The single task rule refuses a hub number that Assistant does not accept.
 * Results gather in a local map and go to the report after the loop has ended without an error, so
 * a failed discovery hands over no partial list.
 */
#include "procedures/FindThread.h"

#include "hardware/Assistant.h"
#include "hardware/Hardware.h"
#include "hardware/TaskRules.h"
#include "hardware/ToolBoard.h"

namespace {

using Rule = TaskRules::Rule<FindTask>;

const Rule Rules[] = {
    {[](const FindTask& task) { return Assistant::validateHub(task.hub()); },
     "FindThread::validateTask, hub == %1, !Assistant::validateHub(hub)",
     [](const FindTask& task) { return TaskRules::arguments(task.hub()); }},
};

} // namespace

FindThread::FindThread(const FindTask& task, QObject* parent)
    : Worker(task, parent)
{
}

bool FindThread::validateTask()
{
    return acceptTask(TaskRules::violation(Rules, m_task));
}

bool FindThread::procedure()
{
    const quint8 hub = m_task.hub();
    QSet<quint8> hardwareIdentifiers = Assistant::hardwareIdentifiers(hub);
    // The set is a local copy, so the extra identifier counts for this run alone.
    if (ToolBoard::on())
        hardwareIdentifiers.insert(Hardware::Bpi::Property::HardwareIdentifier);
    QMap<QString, QPair<bool, quint16>> devicesNamesStatesFirmwares;
    for (const quint8 hardwareIdentifier : qAsConst(hardwareIdentifiers)) {
        bool answered = false;
        // Reset for each module: a silent one skips info through the short circuit and is stored
        // as {false, 0}.
        quint16 firmware = 0;
        // A silent module is listed as such; a failed send or firmware read ends the whole discovery.
        if (!softResponse(hub, hardwareIdentifier, answered) || (answered && !info(hub, hardwareIdentifier, firmware)))
            return false;
        devicesNamesStatesFirmwares.insert(Hardware::DeviceInfo::longName(hub, hardwareIdentifier), {answered, firmware});
    }
    if (!m_error.isEmpty())
        return false;
    m_report.setDevicesNamesStatesFirmwares(devicesNamesStatesFirmwares);
    return true;
}
