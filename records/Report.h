#pragma once
// A reply record: the identifier of the task it answers, the CAN log lines and the class's own results.
// Filled by one worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/TaskReport.h"

#include <QStringList>

class Report : public TaskReport
{
public:
    // Back to the class's initial results; always empties the log, never touches the identifier.
    virtual void reset() = 0;

    void setRecords(const QStringList& records);
    const QStringList& records() const;

protected:
    Report() = default;
    Report(const Report&) = default;
    Report& operator=(const Report&) = default;

    QStringList m_records;
};
