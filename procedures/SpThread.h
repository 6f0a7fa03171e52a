#pragma once
// The self-potential worker: checks the task, switches the receiver channels and takes one acquisition of
// every requested channel without driving current. Built on the main thread, run on its own.

#include "hardware/UsualThread.h"
#include "records/SpReport.h"
#include "records/SpTask.h"

class SpThread : public UsualThread
{
    Q_OBJECT

public:
    SpThread(const SpTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;
    Report& report() override;

    bool makeSwRx();
    bool makeSp();

private:
    SpTask m_task;
    SpReport m_report;
};
