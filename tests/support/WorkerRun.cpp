/*
 * Collects a worker's outcome through two slots while its thread runs, waits for the thread to
 * end, and can then check a refusal on a run of its own.
 */
#include "WorkerRun.h"

#include "records/Report.h"

#include <QTest>

bool WorkerRun::finish(UsualThread& worker, int timeout)
{
    // Direct connections: the outcome is set on the worker's thread before wait() returns.
    QObject::connect(
        &worker, &UsualThread::s_report, &worker,
        [this](Report* report) {
            reported = true;
            // Copied here, so that no pointer to the report is kept.
            identifier = report->identifier();
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &UsualThread::s_error, &worker, [this](const QString& text) { error = text; },
        Qt::DirectConnection);
    worker.start();
    return worker.wait(unsigned(timeout));
}

void WorkerRun::checkRefused(UsualThread&& worker, const QString& text)
{
    WorkerRun run;
    QVERIFY(run.finish(worker));
    QCOMPARE(run.error, text);
    QVERIFY(!run.reported);
}
