#pragma once
// The worker of a settings task: checks the twelve measurement settings and stores them all, or none.
// Constructed on the main thread; everything else runs on the worker's own thread.

#include "hardware/UsualThread.h"
#include "hardware/Worker.h"
#include "records/SettingsReport.h"
#include "records/SettingsTask.h"

class SettingsThread : public Worker<UsualThread, SettingsTask, SettingsReport>
{
    Q_OBJECT

public:
    SettingsThread(const SettingsTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;
};
