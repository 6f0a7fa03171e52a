#include "procedures/HubsThread.h"

#include "hardware/Hardware.h"
#include "hardware/Hubs.h"
#include "hardware/TaskRules.h"

namespace {

using Rule = TaskRules::Rule<HubsTask>;

const Rule Rules[] = {
    {[](const HubsTask& task) { return task.hubs() != 0 && task.hubs() <= Hardware::Hubs::Max; },
     "HubsThread::validateTask, hubs == %1, 0 == hubs || hubs > Hardware::Hubs::Max",
     [](const HubsTask& task) { return TaskRules::arguments(task.hubs()); }},
};

} // namespace

HubsThread::HubsThread(const HubsTask& task, QObject* parent)
    : Worker(task, parent)
{
}

bool HubsThread::validateTask()
{
    return acceptTask(TaskRules::violation(Rules, m_task));
}

bool HubsThread::procedure()
{
    // While a task that counts two hubs runs, the count takes effect when the last such task ends.
    Hubs::instance()->setHubs(m_task.hubs());
    return true;
}
