/*
 * Turns a record code into an empty report object of the matching class. A constant table pairs
 * each report class with the code that the class itself declares, and create looks the code up
 * there. The caller then fills the object through the Report interface without knowing its
 * concrete class.
 */
#include "records/Reports.h"

#include "records/CancelReport.h"
#include "records/CodeTable.h"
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

namespace {

// Fixes the base class to Report, so that a table row names just the concrete class.
template <typename T>
constexpr CodeTable::Entry<Report> entry()
{
    return CodeTable::entry<Report, T>();
}

// Each class under the code it declares.
constexpr CodeTable::Entry<Report> Entries[] = {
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

// Code 8, for example, gives a LabReport. The caller owns the object and must test for null before
// using it, as the code may come from the wire.
std::unique_ptr<Report> Reports::create(quint8 code)
{
    return CodeTable::create(Entries, code);
}
