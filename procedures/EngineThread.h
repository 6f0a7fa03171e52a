#pragma once
// The worker of a transmitter-exercise task: reads the receivers' own factors, or drives the transmitter
// through a long pulse, a stop or a toggle of its voltage index. Keeps the note of the task before.
// Constructed on the main thread; everything else runs on the worker's own thread.

#include "hardware/Worker.h"
#include "records/EngineReport.h"
#include "records/EngineTask.h"
#include "steps/CommonSteps.h"

class EngineThread : public Worker<CommonSteps, EngineTask, EngineReport>
{
    Q_OBJECT

public:
    EngineThread(const EngineTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;
    bool clearsNote() const override;

private:
    bool makeRxInitialize();
    // The pulses are left on when the task reports: that is what the exercise is for. A later task or the
    // recovery switches the output off.
    bool makeTxPositive(quint16 voltageIndex);
    bool makeTxNegative(quint16 voltageIndex);
    bool makeTxStop();
    bool makeTxToggle();

};
