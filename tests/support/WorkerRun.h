#pragma once
// A worker run to its end in the test's own process with no bus: for what a worker decides before its
// first frame, such as the checks of its task. A frame it tries to write is refused.

#include "hardware/UsualThread.h"

#include <QString>

struct WorkerRun
{
    // Starts the worker and waits for it; false when it did not end in time.
    bool finish(UsualThread& worker, int timeout = 5000);
    // Runs the worker and checks, as a test function does, that it refuses its task with the text and
    // reports nothing; a frame it tried to write would have failed it with another text.
    static void checkRefused(UsualThread&& worker, const QString& text);

    bool reported = false;
    quint32 identifier = 0; // of the report
    QString error;
};
