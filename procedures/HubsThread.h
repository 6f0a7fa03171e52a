#pragma once
// The worker of a hub-count task: sets the count that every later task addresses; nothing goes on the bus.
// Constructed on the main thread; everything else runs on the worker's own thread.

#include "hardware/UsualThread.h"
#include "hardware/Worker.h"
#include "records/HubsReport.h"
#include "records/HubsTask.h"

class HubsThread : public Worker<UsualThread, HubsTask, HubsReport>
{
    Q_OBJECT

public:
    HubsThread(const HubsTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;
};
