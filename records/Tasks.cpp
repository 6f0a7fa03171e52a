/*
 * Turns a record's code into an object of the matching task class through one constant table. A
 * new task class needs its include and a row here, and also a worker row in the dispatcher's table
 * unless the dispatcher answers it itself.
 */
#include "records/Tasks.h"

#include "records/CancelTask.h"
#include "records/CodeTable.h"
#include "records/CommandTask.h"
#include "records/EngineTask.h"
#include "records/EriTask.h"
#include "records/FindTask.h"
#include "records/HiddenTask.h"
#include "records/HubsTask.h"
#include "records/InitializeTask.h"
#include "records/LabTask.h"
#include "records/ResistanceTask.h"
#include "records/SensorsTask.h"
#include "records/SettingsTask.h"
#include "records/SpTask.h"
#include "records/StandTask.h"

namespace {

// Fixes the base class to Task, so that a row names just its own class.
template <typename T>
constexpr CodeTable::Entry<Task> entry()
{
    return CodeTable::entry<Task, T>();
}

// Each class under the code it declares.
constexpr CodeTable::Entry<Task> Entries[] = {
    entry<CancelTask>(),
    entry<CommandTask>(),
    entry<EngineTask>(),
    entry<EriTask>(),
    entry<FindTask>(),
    entry<HubsTask>(),
    entry<InitializeTask>(),
    entry<LabTask>(),
    entry<ResistanceTask>(),
    entry<SensorsTask>(),
    entry<SettingsTask>(),
    entry<SpTask>(),
    entry<HiddenTask>(),
    entry<StandTask>(),
};

} // namespace

std::unique_ptr<Task> Tasks::create(quint8 code)
{
    return CodeTable::create(Entries, code);
}
