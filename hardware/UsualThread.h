#pragma once
// The frame of every worker: its run(), its two result signals and the task check it implements. The
// module operations (ModuleThread) and the common steps of the procedures (steps/CommonSteps) stand on it.
// Everything but construction runs on the worker's own thread.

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
    // The frame shared by every worker: a 5 ms start, the note and error reset, the two-hub rule, the
    // task check, the procedure and the outcome signal, which rests on the error text alone.
    void run() final;

    // Checks the task copy; on failure sets the "Invalid task" error text and returns false.
    virtual bool validateTask() = 0;
    // The worker's own chain of steps; the first false ends it.
    virtual bool procedure() = 0;
    virtual Report& report() = 0;
    // Only the transmitter exercises keep the note of the task before.
    virtual bool clearsNote() const { return true; }
    // True for a task whose plus flag asks for two hubs while it runs.
    virtual bool plus() const { return false; }

    // Sleeps and returns true, so that a wait can stand in a chain of steps.
    static bool delay(quint16 ms);

    // The worker's class name, for its diagnostics.
    QString className() const;
    // For validateTask(): true for a null diagnostic, else false with the "Invalid task" error text that
    // carries it.
    bool acceptTask(const QString& diagnostic);
};
