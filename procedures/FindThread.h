#pragma once
// The worker of a discovery task: pings every module one hub can carry and reads the firmware of those
// that answer. With the plus flag it counts two hubs while it runs. Constructed on the main thread;
// everything else runs on the worker's own thread.

#include "hardware/ModuleThread.h"
#include "hardware/Worker.h"
#include "records/FindReport.h"
#include "records/FindTask.h"

class FindThread : public Worker<ModuleThread, FindTask, FindReport>
{
    Q_OBJECT

public:
    FindThread(const FindTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;
};
