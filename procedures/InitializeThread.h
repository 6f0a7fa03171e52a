#pragma once
// The worker of an initialisation task: keeps the factor files on the data card, installs the language,
// reads every receiver's factor, checks the main unit's supply, probes ROff and refreshes the receivers'
// rate. Constructed on the main thread; everything else runs on the worker's own thread.

#include "hardware/ModuleThread.h"
#include "hardware/Worker.h"
#include "records/InitializeReport.h"
#include "records/InitializeTask.h"

class InitializeThread : public Worker<ModuleThread, InitializeTask, InitializeReport>
{
    Q_OBJECT

public:
    InitializeThread(const InitializeTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;

private:
    void removeAssignedFactors();
    // The diagnostic of the first file that could not be written; empty when every file was.
    QString writeAssignedFactors();
    // Fills Factors and returns the counts line and one line per factor found.
    QString receiverFactors();
    // The supply line, or nothing when the check is skipped or one of its steps fails.
    QString supplyCheck();
    void probeROff();
    bool overrideReceiverFactor(quint8 hardwareIdentifier, float& factor);
    void remountReadWrite();
    void remountReadOnly();
    void rateGlitchWorkaround();

};
