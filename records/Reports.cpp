#include "records/Reports.h"

#include "records/CancelReport.h"
#include "records/CommandReport.h"
#include "records/EngineReport.h"
#include "records/EriReport.h"
#include "records/ErrorReport.h"
#include "records/FindReport.h"
#include "records/HiddenReport.h"
#include "records/HubsReport.h"
#include "records/InitializeReport.h"
#include "records/LabReport.h"
#include "records/ResistanceReport.h"
#include "records/SensorsReport.h"
#include "records/SettingsReport.h"
#include "records/SpReport.h"
#include "records/StandReport.h"

#include <algorithm>
#include <iterator>

namespace {

struct Entry
{
    quint8 code;
    std::unique_ptr<Report> (*make)();
};

template <typename T>
constexpr Entry entry()
{
    return {T::Code, [] { return std::unique_ptr<Report>(std::make_unique<T>()); }};
}

// Each class under the code it declares.
constexpr Entry Entries[] = {
    entry<CancelReport>(),
    entry<CommandReport>(),
    entry<EngineReport>(),
    entry<EriReport>(),
    entry<ErrorReport>(),
    entry<FindReport>(),
    entry<HubsReport>(),
    entry<InitializeReport>(),
    entry<LabReport>(),
    entry<ResistanceReport>(),
    entry<SensorsReport>(),
    entry<SettingsReport>(),
    entry<SpReport>(),
    entry<HiddenReport>(),
    entry<StandReport>(),
};

} // namespace

std::unique_ptr<Report> Reports::create(quint8 code)
{
    const auto found = std::find_if(std::begin(Entries), std::end(Entries),
                                    [code](const Entry& entry) { return entry.code == code; });
    return found == std::end(Entries) ? nullptr : found->make();
}
