#include "procedures/HubsThread.h"

#include "procedures/TaskRules.h"

#include "hardware/Hardware.h"
#include "hardware/Hubs.h"

#include <QVector>

namespace {

using TaskRules::Scope;
using Rule = TaskRules::Rule<HubsTask>;

// A rule fails where the condition that a valid task meets does not hold.
const Rule Rules[] = {
    {Scope::Task, [](const HubsTask& task) { return !(task.hubs() != 0 && task.hubs() <= Hardware::Hubs::Max); },
     "hubs == %1, 0 == hubs || hubs > Hardware::Hubs::Max",
     [](const HubsTask& task) { return QVector<int>{task.hubs()}; }},
};

} // namespace

HubsThread::HubsThread(const HubsTask& task, QObject* parent)
    : UsualThread(parent)
    , m_task(task)
{
    m_report.setIdentifier(m_task.identifier());
}

bool HubsThread::validateTask()
{
    return acceptTask(TaskRules::violation(Rules, Scope::Task, m_task, "HubsThread"));
}

bool HubsThread::procedure()
{
    // While a task that counts two hubs runs, the count takes effect when the last such task ends.
    Hubs::instance()->setHubs(m_task.hubs());
    return true;
}

Report& HubsThread::report()
{
    return m_report;
}
