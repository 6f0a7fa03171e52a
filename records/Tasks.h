#pragma once
// Builds the task class of a record's code, ready for fromByteArray.
// Stateless; any thread.

#include "records/Task.h"

#include <memory>

class Tasks
{
public:
    Tasks() = delete;

    // Null for a code that no task has: the error report's and those beyond the table.
    static std::unique_ptr<Task> create(quint8 code);
};
