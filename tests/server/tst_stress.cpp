// Many short tasks with cancels, failure messages and device errors thrown in at random moments: every
// task is answered at most once and, unless a cancel or a bus error may have dropped it, exactly once;
// every recovery runs to its end; nothing hangs or crashes.

#include "SystemBench.h"

#include "records/CancelReport.h"
#include "records/CancelTask.h"
#include "records/CommandReport.h"
#include "records/CommandTask.h"
#include "records/ErrorReport.h"
#include "records/RecordCode.h"
#include "records/Report.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

namespace {

// The pause goes through unchanged; the caller draws it from 0 to 39.
CommandTask pingTask(quint32 identifier, quint16 pause)
{
    // The size is given because the data starts with a zero byte, at which a plain C string would
    // end.
    return CommandTask(identifier, QByteArrayLiteral("hardResponse"), QByteArray("\x00\x01", 2), pause);
}

// Goes by the start of the text, so an ErrorReport with another text still counts as its task's
// answer.
bool isBusError(const Report& report)
{
    const auto* error = dynamic_cast<const ErrorReport*>(&report);
    return error != nullptr && error->errorString().startsWith(QStringLiteral("Data bus error\n"));
}

} // namespace

class StressTest : public QObject
{
    Q_OBJECT

private slots:
    void randomMix();
};

void StressTest::randomMix()
{
    SystemBench bench;
    QVERIFY(bench.startSimulator());
    QVERIFY(bench.startServer(SystemBench::TestPlugin));
    ModuleSim& sim = bench.sim();
    TestClient& client = bench.client();

    // The fixed seed repeats the same sequence of actions and waits in each run; how they
    // interleave with the server can still differ.
    QRandomGenerator random(20261221);
    QHash<quint32, int> answers;
    QSet<quint32> sent;
    // Only grows. A task in it may stay unanswered, but a second answer to it still fails the
    // test.
    QSet<quint32> mayBeDropped;
    int cancels = 0;
    int cancelReports = 0;

    // Takes in reports until the time is up, giving each wait only what is left. Cancel reports
    // and bus errors stay out of the counts per task. With 0 ms it reads nothing, and waiting
    // reports are left to the next call.
    auto collect = [&](int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            const std::unique_ptr<Report> report = client.waitForReport(int(milliseconds - clock.elapsed()));
            if (report == nullptr)
                break;
            if (report->code() == RecordCode::Cancel)
                ++cancelReports;
            else if (!isBusError(*report))
                ++answers[report->identifier()];
        }
    };
    // Judges by the reports collected so far. An answer not yet read leaves its task in the set,
    // which can only make the final check more lenient.
    auto unanswered = [&] {
        QSet<quint32> result;
        for (const quint32 identifier : sent) {
            if (answers.value(identifier) == 0)
                result.insert(identifier);
        }
        return result;
    };

    for (quint32 identifier = 1; identifier <= 200; ++identifier) {
        const int action = int(random.bounded(100));
        if (action < 70) {
            sent.insert(identifier);
            client.send(pingTask(identifier, quint16(random.bounded(40))));
        } else if (action < 82) {
            mayBeDropped.unite(unanswered());
            ++cancels;
            client.send(CancelTask(100000 + identifier));
        } else if (action < 94) {
            // An even draw gives 42 and an odd one 28: 82 passes 42, 83 passes 28. Unlike the
            // branches around it, this one excuses no task from being answered.
            sim.failure(action % 2 == 0 ? 42 : 28, quint8(random.bounded(4)));
        } else {
            mayBeDropped.unite(unanswered());
            sim.deviceError(QStringLiteral("stress"));
        }
        collect(int(random.bounded(25)));
    }

    // Let every recovery end (a supply reset settles for five seconds), then the server must serve again.
    collect(7000);
    QVERIFY(bench.serverRunning());
    // This identifier lies outside the tasks' 1 to 200 and the cancels' 100001 to 100200, and its
    // report is read without collect(), so the counts below stay untouched.
    client.send(pingTask(999999, 0));
    const std::unique_ptr<Report> last = client.waitForReport(20000);
    const auto* result = reportAs<CommandReport>(last);
    QVERIFY2(result != nullptr, "the server does not serve after the storm");
    QCOMPARE(result->result(), QStringLiteral("OK"));

    QCOMPARE(cancelReports, cancels);
    int answered = 0;
    for (const quint32 identifier : sent) {
        const int count = answers.value(identifier);
        QVERIFY2(count <= 1, qPrintable(QStringLiteral("task %1 answered %2 times").arg(identifier).arg(count)));
        if (!mayBeDropped.contains(identifier))
            QVERIFY2(count == 1, qPrintable(QStringLiteral("task %1 not answered").arg(identifier)));
        answered += count;
    }
    qInfo("%d tasks, %d answered, %d cancels", int(sent.size()), answered, cancels);
    QVERIFY(bench.stopServer());
}

QTEST_GUILESS_MAIN(StressTest)
#include "tst_stress.moc"
