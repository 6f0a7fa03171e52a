#pragma once
// The bridge-measurement worker: the resistance between two electrodes of one hub, four-wire at the task's
// voltage (closed mode) or against a bridge resistance with a probe first (open mode). Built on the main
// thread, run on its own.

#include "hardware/Worker.h"
#include "records/HiddenReport.h"
#include "records/HiddenTask.h"
#include "steps/CommonSteps.h"

class HiddenThread : public Worker<CommonSteps, HiddenTask, HiddenReport>
{
    Q_OBJECT

public:
    HiddenThread(const HiddenTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;

    bool openCycle(quint16 voltageIndex, quint16 samples, float bridgeResistance, float targetResistance,
                   quint16 duration, float& resistance);

private:
    // The transmitter's index of a voltage (mV) that the task rules let through; rounded, not clamped.
    static quint16 voltageIndex(float outputVoltage);
    bool closedMode();
    bool openMode();
    bool switchElectrodes(quint8 line);
    // With the plus flag the electrodes are those of the further hub.
    quint8 switchHub() const;

};
