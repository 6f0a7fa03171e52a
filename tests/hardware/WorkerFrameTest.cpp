// The frame that every worker's run() shares, with test workers in-process: what it resets, how the
// outcome follows the error text, and the two-hub count while workers with the plus flag overlap.

#include "hardware/Hubs.h"
#include "hardware/NoteBook.h"
#include "hardware/UsualThread.h"
#include "records/LabReport.h"

#include <QAtomicInt>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

namespace {

// A worker whose check, procedure and flags a test chooses; its procedure can be held at a gate.
class TestWorker : public UsualThread
{
    Q_OBJECT

public:
    bool m_valid = true;
    bool m_plus = false;
    bool m_clearsNote = true;
    QString m_failure;
    bool m_fails = false; // fails without a text unless m_failure holds one
    QSemaphore* m_gate = nullptr;
    QSemaphore m_entered;
    bool m_procedureRan = false;
    quint8 m_hubsSeen = 0;
    LabReport m_report;

    void presetError(const QString& error) { m_error = error; }

protected:
    bool validateTask() override
    {
        if (!m_valid)
            m_error = QStringLiteral("Invalid task\nTestWorker::validateTask");
        return m_valid;
    }
    bool procedure() override
    {
        m_procedureRan = true;
        m_hubsSeen = Hubs::instance()->hubs();
        m_entered.release();
        if (m_gate != nullptr)
            m_gate->acquire();
        if (!m_failure.isEmpty())
            m_error = m_failure;
        return m_failure.isEmpty() && !m_fails;
    }
    Report& report() override { return m_report; }
    bool clearsNote() const override { return m_clearsNote; }
    bool plus() const override { return m_plus; }
};

QAtomicInt s_warnings;

void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtWarningMsg)
        s_warnings.ref();
}

bool finish(TestWorker& worker)
{
    return QTest::qWaitFor([&] { return worker.isFinished(); }, 5000);
}

} // namespace

class WorkerFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void outcomeFollowsTheErrorText();
    void failedCheckSkipsTheProcedure();
    void failureWithoutTextIsWarned();
    void noteIsClearedButForExercises();
    void twoHubsWhileAnyPlusWorkerRuns();
};

void WorkerFrameTest::init()
{
    Hubs::instance()->setHubs(1);
}

void WorkerFrameTest::outcomeFollowsTheErrorText()
{
    TestWorker good;
    good.presetError(QStringLiteral("left over from before the run"));
    good.m_report.setOk(true);
    good.m_report.setText(QStringLiteral("old"));
    good.m_report.setRecords({QStringLiteral("old line")});
    QSignalSpy reports(&good, &UsualThread::s_report);
    QSignalSpy errors(&good, &UsualThread::s_error);
    good.start();
    QVERIFY(finish(good));
    QVERIFY(reports.count() == 1 || reports.wait(1000));
    QCOMPARE(errors.count(), 0);
    QVERIFY(good.m_report.text().isNull()); // reset before the procedure
    QVERIFY(good.m_report.records().isEmpty());

    TestWorker bad;
    bad.m_failure = QStringLiteral("Device does not respond\nTestWorker::procedure");
    QSignalSpy badErrors(&bad, &UsualThread::s_error);
    QSignalSpy badReports(&bad, &UsualThread::s_report);
    bad.start();
    QVERIFY(finish(bad));
    QVERIFY(badErrors.count() == 1 || badErrors.wait(1000));
    QCOMPARE(badErrors.at(0).at(0).toString(), bad.m_failure);
    QCOMPARE(badReports.count(), 0);
}

void WorkerFrameTest::failedCheckSkipsTheProcedure()
{
    TestWorker worker;
    worker.m_valid = false;
    worker.m_plus = true;
    QSignalSpy errors(&worker, &UsualThread::s_error);
    worker.start();
    QVERIFY(finish(worker));
    QVERIFY(errors.count() == 1 || errors.wait(1000));
    QVERIFY(!worker.m_procedureRan);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Invalid task\nTestWorker::validateTask"));
    QCOMPARE(int(Hubs::instance()->hubs()), 1); // the two-hub rule ends with the run, valid or not
}

void WorkerFrameTest::failureWithoutTextIsWarned()
{
    // The frame still goes by the text, which is empty: the report goes out, with a warning line.
    TestWorker worker;
    worker.m_fails = true;
    QSignalSpy reports(&worker, &UsualThread::s_report);
    QTest::ignoreMessage(QtWarningMsg, "TestWorker::run, !procedure(), m_error.isEmpty()");
    worker.start();
    QVERIFY(finish(worker));
    QVERIFY(reports.count() == 1 || reports.wait(1000));

    // A failure with its text is no such case. An unexpected warning does not fail a Qt 5 test, so they
    // are counted.
    TestWorker failing;
    failing.m_failure = QStringLiteral("Device does not respond\nTestWorker::procedure");
    s_warnings.storeRelaxed(0);
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    failing.start();
    const bool finished = finish(failing);
    qInstallMessageHandler(previous);
    QVERIFY(finished);
    QCOMPARE(s_warnings.loadRelaxed(), 0);
}

void WorkerFrameTest::noteIsClearedButForExercises()
{
    NoteBook::instance()->setNote(QStringLiteral("A - B: 1 - 4"));
    TestWorker exercise;
    exercise.m_clearsNote = false;
    exercise.start();
    QVERIFY(finish(exercise));
    QCOMPARE(NoteBook::instance()->note(), QStringLiteral("A - B: 1 - 4"));

    TestWorker worker;
    worker.start();
    QVERIFY(finish(worker));
    QCOMPARE(NoteBook::instance()->note(), QString());
}

void WorkerFrameTest::twoHubsWhileAnyPlusWorkerRuns()
{
    // A dropped plus worker still running when the next plus worker starts, and ending first: saving and
    // restoring the count per worker would leave two hubs for good.
    QSemaphore firstGate;
    QSemaphore secondGate;
    TestWorker first;
    first.m_plus = true;
    first.m_gate = &firstGate;
    TestWorker second;
    second.m_plus = true;
    second.m_gate = &secondGate;
    TestWorker plain;

    first.start();
    QVERIFY(first.m_entered.tryAcquire(1, 2000));
    QCOMPARE(int(first.m_hubsSeen), 2);
    second.start();
    QVERIFY(second.m_entered.tryAcquire(1, 2000));
    QCOMPARE(int(second.m_hubsSeen), 2);

    firstGate.release();
    QVERIFY(finish(first));
    QCOMPARE(int(Hubs::instance()->hubs()), 2); // the second still runs

    // A hub count set meanwhile takes effect once the last plus worker has ended.
    Hubs::instance()->setHubs(1);
    plain.start();
    QVERIFY(finish(plain));
    QCOMPARE(int(plain.m_hubsSeen), 2);

    secondGate.release();
    QVERIFY(finish(second));
    QCOMPARE(int(Hubs::instance()->hubs()), 1);
    QVERIFY(!Hubs::instance()->extended());
}

QTEST_GUILESS_MAIN(WorkerFrameTest)
#include "WorkerFrameTest.moc"
