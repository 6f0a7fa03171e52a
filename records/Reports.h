#pragma once
// Builds the report class of a record's code, ready for fromByteArray.
// Stateless; any thread.

#include "records/Report.h"

#include <memory>

class Reports
{
public:
    Reports() = delete;

    // Null for a code that no report has.
    static std::unique_ptr<Report> create(quint8 code);
};
