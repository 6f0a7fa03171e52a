#pragma once
// A worker run to its end in the test's own process with no bus: for what a worker decides before its
// first frame, such as the checks of its task. A frame it tries to write is refused.

#include "hardware/UsualThread.h"

#include <QString>

struct WorkerRun
{
    // Starts the worker and waits for it; false when it did not end in time.
    bool finish(UsualThread& worker, int timeout = 5000);

    bool reported = false;
    quint32 identifier = 0; // of the report
    QString error;
};
