#pragma once
// The worker of a command task: one module operation chosen by name from a fixed table, its parameters
// checked, and a result text. Constructed on the main thread; everything else runs on its own thread.

#include "hardware/ModuleThread.h"
#include "hardware/Worker.h"
#include "records/CommandReport.h"
#include "records/CommandTask.h"

#include <vector>

class CommandThread : public Worker<ModuleThread, CommandTask, CommandReport>
{
    Q_OBJECT

public:
    CommandThread(const CommandTask& task, QObject* parent);

    // A row of the command table and the values it reads; defined beside the table.
    struct Command;
    struct Parameters;

protected:
    bool validateTask() override;
    bool procedure() override;

private:
    // In the order in which a name is compared; a name may come twice, its forms told apart by size.
    static const std::vector<Command>& commands();

    bool checkSize(const std::vector<const Command*>& forms, const Command*& command);
    bool readParameters(const Command& command, Parameters& parameters);
    bool checkParameters(const Command& command, const Parameters& parameters);
    bool carryOut(const Command& command, const Parameters& parameters);

    // The name as it appears in the diagnostics.
    QString commandName() const;

};
