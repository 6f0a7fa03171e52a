#pragma once
// The base of every worker: its two result signals, the task check it implements, the process-wide
// command identifier counter and the module operations. Everything but construction runs on the worker.

#include "hardware/Thread.h"

class Report;

class UsualThread : public Thread
{
    Q_OBJECT

public:
    explicit UsualThread(QObject* parent = nullptr);

signals:
    // The report is the worker's own member and lives as long as the worker.
    void s_report(Report* report);
    void s_error(const QString& error);

protected:
    // Checks the task copy; on failure sets the "Invalid task" error text and returns false.
    virtual bool validateTask() = 0;

    // Sleeps and returns true, so that a wait can stand in a chain of steps.
    static bool delay(quint16 ms);
    // 1, 2, ..., 254, 0, 1, ...: 255 is left to the recovery thread. Shared by every worker of the process.
    quint8 newCommandIdentifier() const;
};
