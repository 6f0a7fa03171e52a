#pragma once
// The self-potential worker: checks the task, switches the receiver channels and takes one acquisition of
// every requested channel without driving current. Built on the main thread, run on its own.

#include "hardware/Worker.h"
#include "records/SpReport.h"
#include "records/SpTask.h"
#include "steps/CommonSteps.h"

class SpThread : public Worker<CommonSteps, SpTask, SpReport>
{
    Q_OBJECT

public:
    SpThread(const SpTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;

    bool makeSwRx();
    bool makeSp();
};
