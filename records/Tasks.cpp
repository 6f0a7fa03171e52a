#include "records/Tasks.h"

#include "records/CancelTask.h"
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

#include <algorithm>
#include <iterator>

namespace {

struct Entry
{
    quint8 code;
    std::unique_ptr<Task> (*make)();
};

template <typename T>
constexpr Entry entry()
{
    return {T::Code, [] { return std::unique_ptr<Task>(std::make_unique<T>()); }};
}

// Each class under the code it declares.
constexpr Entry Entries[] = {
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
    const auto found = std::find_if(std::begin(Entries), std::end(Entries),
                                    [code](const Entry& entry) { return entry.code == code; });
    return found == std::end(Entries) ? nullptr : found->make();
}
