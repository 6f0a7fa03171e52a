// The service workers in this process, without a bus, where only their frame shows: the transmitter
// exercises keep the note of the task before, every other worker starts without it.

#include "WorkerRun.h"

#include "hardware/NoteBook.h"
#include "procedures/EngineThread.h"
#include "procedures/FindThread.h"
#include "procedures/HubsThread.h"

#include <QtTest>

#include <memory>

// Lets a test table hold workers. Table values must be copyable, which the shared pointer is, and
// it also deletes the worker when the last copy goes.
Q_DECLARE_METATYPE(std::shared_ptr<UsualThread>)

class ServiceThreadsTest : public QObject
{
    Q_OBJECT

private slots:
    void noteKeptByTheExercisesOnly_data();
    void noteKeptByTheExercisesOnly();
};

void ServiceThreadsTest::noteKeptByTheExercisesOnly_data()
{
    QTest::addColumn<std::shared_ptr<UsualThread>>("worker");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("error");

    // Must equal the note that the test sets before each run, since the exercise row expects it
    // back unchanged.
    const QString note = QStringLiteral("A - B: 1 - 4");
    // Each row gives its worker a task that validation refuses, so the run ends before any module
    // would be needed, and what happened to the note by then is what gets compared.
    QTest::newRow("exercise")
        << std::shared_ptr<UsualThread>(new EngineThread(EngineTask(1, EngineTask::Exercise::None, 0), nullptr))
        << note << QStringLiteral("Invalid task\nEngineThread::validateTask, ex == 5");
    QTest::newRow("discovery") << std::shared_ptr<UsualThread>(new FindThread(FindTask(2, false, 3), nullptr))
                               << QString()
                               << QStringLiteral("Invalid task\nFindThread::validateTask, hub == 3, "
                                                 "!Assistant::validateHub(hub)");
    QTest::newRow("hub count") << std::shared_ptr<UsualThread>(new HubsThread(HubsTask(3, 0), nullptr)) << QString()
                               << QStringLiteral("Invalid task\nHubsThread::validateTask, hubs == 0, "
                                                 "0 == hubs || hubs > Hardware::Hubs::Max");
}

void ServiceThreadsTest::noteKeptByTheExercisesOnly()
{
    QFETCH(std::shared_ptr<UsualThread>, worker);
    QFETCH(QString, note);
    QFETCH(QString, error);

    // Set again for each row because the note book is one shared instance: a worker that starts
    // without the note leaves none for the next row.
    NoteBook::instance()->setNote(QStringLiteral("A - B: 1 - 4"));
    WorkerRun run;
    QVERIFY(run.finish(*worker));
    // The exact refusal is checked before the note, so a worker that stopped for another reason
    // cannot pass on its note alone.
    QCOMPARE(run.error, error);
    QCOMPARE(NoteBook::instance()->note(), note);
}

QTEST_GUILESS_MAIN(ServiceThreadsTest)
#include "ServiceThreadsTest.moc"
