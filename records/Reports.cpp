/*
 * Turns a record code into a new report object by calling a function picked from a table. The
 * position in the table has to equal what code() of the class returns, or a body would be decoded
 * by the wrong class.
 */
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

#include <array>

namespace {

using Maker = std::unique_ptr<Report> (*)();

// Gives the report classes creation functions of one signature, so the table can hold plain
// function pointers; the caller owns the new object.
template <typename T>
std::unique_ptr<Report> make()
{
    return std::make_unique<T>();
}

// Indexed by code.
const std::array<Maker, 15> makers = {
    make<CancelReport>,     // 0
    make<CommandReport>,    // 1
    make<EngineReport>,     // 2
    make<EriReport>,        // 3
    make<ErrorReport>,      // 4
    make<FindReport>,       // 5
    make<HubsReport>,       // 6
    make<InitializeReport>, // 7
    make<LabReport>,        // 8
    make<ResistanceReport>, // 9
    make<SensorsReport>,    // 10
    make<SettingsReport>,   // 11
    make<SpReport>,         // 12
    make<HiddenReport>,     // 13
    make<StandReport>,      // 14
};

} // namespace

std::unique_ptr<Report> Reports::create(quint8 code)
{
    // The highest valid code is 14. Code 15 stops here, as operator[] of std::array does no bounds
    // check.
    if (code >= makers.size())
        return nullptr;
    return makers[code]();
}
