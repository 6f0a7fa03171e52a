#pragma once
// A request record that a client sends; the server decodes it and hands a copy to the task's worker.
// Records carry no lock: one thread at a time uses a record.

#include "records/TaskReport.h"

class Task : public TaskReport
{
public:
    // Part of the record's interface only: the server never consults it.
    virtual int timeout() const;

protected:
    Task() = default;
    explicit Task(quint32 identifier);
    Task(const Task&) = default;
    Task& operator=(const Task&) = default;

    static constexpr int m_finiteTimeout = 5000;
};
