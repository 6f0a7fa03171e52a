#pragma once
// The worker of a supply-readings task: reads the supplies of every hub whose supply manager answers, which
// also refreshes the dispatcher's cache. The one worker a new task may replace. Constructed on the main
// thread; everything else runs on the worker's own thread.

#include "hardware/ModuleThread.h"
#include "hardware/Worker.h"
#include "records/SensorsReport.h"
#include "records/SensorsTask.h"

class SensorsThread : public Worker<ModuleThread, SensorsTask, SensorsReport>
{
    Q_OBJECT

public:
    SensorsThread(const SensorsTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;
};
