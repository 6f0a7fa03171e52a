#pragma once
// The worker of a hub-count task: sets the count that every later task addresses; nothing goes on the bus.
// Constructed on the main thread; everything else runs on the worker's own thread.

#include "hardware/UsualThread.h"
#include "records/HubsReport.h"
#include "records/HubsTask.h"

class HubsThread : public UsualThread
{
    Q_OBJECT

public:
    HubsThread(const HubsTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;
    Report& report() override;

private:
    const HubsTask m_task;
    HubsReport m_report;
};
