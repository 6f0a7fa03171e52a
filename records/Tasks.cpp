/*
 * Turns a code byte into an empty task object through a table of function pointers, one slot per
 * code. The caller owns the result and decodes the body into it.
 */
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

#include <array>

namespace {

using Maker = std::unique_ptr<Task> (*)();

// Gives each task class a plain function of one common type, which the table can hold; T needs a
// public default constructor.
template <typename T>
std::unique_ptr<Task> make()
{
    return std::make_unique<T>();
}

// Indexed by code.
const std::array<Maker, 15> makers = {
    make<CancelTask>,     // 0
    make<CommandTask>,    // 1
    make<EngineTask>,     // 2
    make<EriTask>,        // 3
    nullptr,              // 4: the error report's code
    make<FindTask>,       // 5
    make<HubsTask>,       // 6
    make<InitializeTask>, // 7
    make<LabTask>,        // 8
    make<ResistanceTask>, // 9
    make<SensorsTask>,    // 10
    make<SettingsTask>,   // 11
    make<SpTask>,         // 12
    make<HiddenTask>,     // 13
    make<StandTask>,      // 14
};

} // namespace

// The bound is tested before the slot, so 15 and above do not index the table; 4 passes the bound
// and stops at its null slot.
std::unique_ptr<Task> Tasks::create(quint8 code)
{
    if (code >= makers.size() || makers[code] == nullptr)
        return nullptr;
    return makers[code]();
}
