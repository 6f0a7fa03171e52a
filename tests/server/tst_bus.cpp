// The server on a simulated bus: the CAN device seam, the recovery sequence after a failure, refusals
// while it runs, device errors, non-data frames and the CAN traffic log that error reports carry.

#include "SystemBench.h"

#include "records/CancelTask.h"
#include "records/ErrorReport.h"
#include "records/EriTask.h"
#include "records/Report.h"
#include "records/CommandTask.h"

#include <QTest>

namespace {

// Builds the full refusal text, of which only the last line varies with the recovery step. The
// fixed part names task code 3, so it matches only the answer to an EriTask.
QString refusedDuringRecovery(const QString& step)
{
    return QStringLiteral("Running system recovery\nCore::performTask, taskCode == 3, m_crashThread != nullptr\n") + step;
}

// Sets nothing but the identifier. The tests use this task as a probe that is answered with an
// error, so its other fields can keep their defaults.
EriTask eriTask(quint32 identifier)
{
    EriTask task;
    task.setIdentifier(identifier);
    return task;
}

// The frames the server wrote, as "hub*100+id:code.identifier" words, for readable comparisons.
QStringList words(const QList<SimFrame>& frames)
{
    // A frame with id 1 and bytes 36, 255 gives "1:36.255", a single byte 68 from id 255 gives
    // "255:68", and an empty payload gives "-" after the colon. Bytes past the second are left
    // out.
    QStringList result;
    for (const SimFrame& frame : frames) {
        const QByteArray data = frame.payload();
        QString word = QString::number(frame.frameId()) + QLatin1Char(':');
        // The cast matters where char is signed: without it 255 would print as -1.
        word += data.isEmpty() ? QStringLiteral("-") : QString::number(quint8(data[0]));
        if (data.size() > 1)
            word += QLatin1Char('.') + QString::number(quint8(data[1]));
        result.append(word);
    }
    return result;
}

} // namespace

class BusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void recoveryAfterFailureMessage();
    void transmitterAnswersSecondTry();
    void silentTransmitterResetsTheSupply();
    void silentSupplyManagerIsTriedThreeTimes();
    void silentReceiverEndsTheReceiverStep();
    void toolBoardSendsTwoFrames();
    void failureDuringRecoveryGoesToRecovery();
    void otherHubsSupplyManagerIsNoFailure();
    void deviceErrorStartsRecovery();
    void batchWithFailureInTheMiddle();
    void nonDataFrames();
    void logKeepsTheLastHundredFrames();
    void unknownPluginIsReported();

private:
    ErrorReport errorReport(const Task& task);
    bool waitForRecoveryEnd() { return m_bench.waitForRecoveryEnd(); }

    SystemBench m_bench;
    // Points into m_bench, which owns the simulator. It is null until initTestCase has started it.
    ModuleSim* m_sim = nullptr;
};

void BusTest::initTestCase()
{
    // The simulator is shared by all tests here, while each test starts its own server with the
    // plugin it needs and cleanup stops it.
    QVERIFY(m_bench.startSimulator());
    m_sim = &m_bench.sim();
}

void BusTest::cleanup()
{
    m_bench.stopServer();
}

// Sends one task and takes the next report as its answer, so no earlier report may still be
// waiting for the client.
ErrorReport BusTest::errorReport(const Task& task)
{
    m_bench.client().send(task);
    const std::unique_ptr<Report> report = m_bench.client().waitForReport();
    const auto* error = reportAs<ErrorReport>(report);
    // The error is copied because the report is freed on return. A missing report or one of
    // another type gives a default ErrorReport, so callers compare its text and need no null
    // check.
    return error != nullptr ? *error : ErrorReport();
}

void BusTest::recoveryAfterFailureMessage()
{
    QVERIFY(m_bench.startServer());
    QVERIFY(m_bench.takesTasks());

    // Clearing right before the failure leaves only the recovery's frames in the list, so the
    // positions checked below count from the start of the sequence.
    m_sim->clear();
    m_sim->transmitter().silentFor(2); // keeps the transmitter step in progress while a task arrives
    m_sim->failure(42, 0);
    QVERIFY(m_sim->waitForFrames(1));
    // The two silent tries hold the transmitter step for about 50 ms, 25 ms each. The task has to
    // arrive in that time for the refusal to name this step.
    QCOMPARE(errorReport(eriTask(2)).errorString(),
             refusedDuringRecovery(QStringLiteral("Trying to switch off the transmitter...")));
    // Three tries of the transmitter stop, one discharge, two switches, one broadcast and twelve
    // pings make 19.
    QVERIFY(m_sim->waitForFrames(19));
    QVERIFY(waitForRecoveryEnd());

    // TStop, TDischarge, both switches, the stop broadcast, then a ping to every receiver, all with 255.
    const QList<SimFrame> frames = m_sim->received();
    QStringList sent = words(frames);
    QCOMPARE(sent.count(QStringLiteral("1:36.255")), 3);
    // Taking the repeated tries out leaves the other steps at fixed positions, whatever the number
    // of tries.
    sent.removeAll(QStringLiteral("1:36.255"));
    QStringList expected{QStringLiteral("1:35.255"), QStringLiteral("2:50.255"), QStringLiteral("3:50.255"),
                         QStringLiteral("255:68")};
    QCOMPARE(sent.mid(0, 4), expected);
    QStringList pings = sent.mid(4);
    // Both lists are sorted because the order in which receivers are pinged is not part of what is
    // checked; each of 4 to 15 must appear exactly once.
    pings.sort();
    QStringList expectedPings;
    for (int receiver = 4; receiver <= 15; ++receiver)
        expectedPings.append(QStringLiteral("%1:0.255").arg(receiver));
    expectedPings.sort();
    QCOMPARE(pings, expectedPings);
    QVERIFY(m_bench.client().receivesNothing(50)); // recovery itself reports nothing
}

void BusTest::transmitterAnswersSecondTry()
{
    QVERIFY(m_bench.startServer());
    m_sim->transmitter().silentFor(1);
    m_sim->clear();
    m_sim->failure(42, 1);
    // One frame fewer than with two silent tries: 2 + 1 + 2 + 1 + 12 = 18.
    QVERIFY(m_sim->waitForFrames(18));
    QVERIFY(waitForRecoveryEnd());

    const QList<SimFrame> frames = m_sim->received();
    QStringList sent = words(frames);
    QCOMPARE(sent.mid(0, 5), (QStringList{QStringLiteral("1:36.255"), QStringLiteral("1:36.255"), QStringLiteral("1:35.255"),
                                         QStringLiteral("2:50.255"), QStringLiteral("3:50.255")}));
    // A 15 ms wait for the reply, then the 10 ms pause after the failed try (less the jitter of delivery).
    const double gap = frames[1].time - frames[0].time;
    // The nominal gap is 25 ms; the lower bound allows 3 ms of jitter, and the upper one is loose
    // for a busy machine.
    QVERIFY2(gap >= 22 && gap < 60, qPrintable(QString::number(gap)));
}

void BusTest::silentTransmitterResetsTheSupply()
{
    QVERIFY(m_bench.startServer());
    m_sim->transmitter().silent();
    m_sim->clear();
    m_sim->failure(42, 2);
    QVERIFY(m_sim->waitForFrames(4));
    QVERIFY(QTest::qWaitFor([&] { return m_sim->supplyManager().count(18) == 1; }, 2000));
    QTest::qWait(100);
    // The reset has already been sent, yet tasks are still refused: the supply step lasts through
    // the settling time.
    QCOMPARE(errorReport(eriTask(3)).errorString(),
             refusedDuringRecovery(QStringLiteral("Trying to switch off the supply...")));

    const QList<SimFrame> frames = m_sim->received();
    QCOMPARE(words(frames).mid(0, 4), (QStringList{QStringLiteral("1:36.255"), QStringLiteral("1:36.255"),
                                                  QStringLiteral("1:36.255"), QStringLiteral("0:18.255")}));
    // 15 ms wait and 10 ms pause after the last try, then the main unit's 100 ms before the reset.
    const double beforeReset = frames[3].time - frames[2].time;
    // The nominal time is 15 + 10 + 100 = 125 ms, with 5 ms allowed below it.
    QVERIFY2(beforeReset >= 120 && beforeReset < 170, qPrintable(QString::number(beforeReset)));

    // The supply settles for five seconds; the main unit's switches and receivers are skipped.
    QTest::qWait(4000);
    // About 4.1 s after the reset the count must not have grown, and it is checked again once
    // recovery ends, so a late switch or ping would show up.
    QCOMPARE(m_sim->received().size(), 4);
    QVERIFY(waitForRecoveryEnd());
    QCOMPARE(m_sim->received().size(), 4);
}

void BusTest::silentSupplyManagerIsTriedThreeTimes()
{
    QVERIFY(m_bench.startServer());
    m_sim->transmitter().silent();
    m_sim->supplyManager().silent();
    m_sim->clear();
    m_sim->failure(28, 0);
    // Three tries of the transmitter and three of the supply reset.
    QVERIFY(m_sim->waitForFrames(6));
    // Without a reply there is no settling pause: recovery ends right after the third try.
    QVERIFY(waitForRecoveryEnd());
    QCOMPARE(words(m_sim->received()),
             (QStringList{QStringLiteral("1:36.255"), QStringLiteral("1:36.255"), QStringLiteral("1:36.255"),
                          QStringLiteral("0:18.255"), QStringLiteral("0:18.255"), QStringLiteral("0:18.255")}));
}

// The transmitter and the switches answer here, so the sequence gets as far as the pings. One
// silent receiver then leads to the same supply reset as a silent transmitter. How many pings
// precede it depends on the order, so only the tail of the list is compared.
void BusTest::silentReceiverEndsTheReceiverStep()
{
    QVERIFY(m_bench.startServer());
    m_sim->receiver(9).silent();
    m_sim->clear();
    m_sim->failure(42, 3);
    QVERIFY(QTest::qWaitFor([&] { return m_sim->supplyManager().count(18) == 1; }, 3000));
    QStringList sent = words(m_sim->received());
    QCOMPARE(sent.last(), QStringLiteral("0:18.255"));
    // Three tries of the silent receiver come last before the reset: the rest are never pinged.
    QCOMPARE(sent.mid(sent.size() - 4, 3), (QStringList{QStringLiteral("9:0.255"), QStringLiteral("9:0.255"),
                                                        QStringLiteral("9:0.255")}));
    QCOMPARE(sent.count(QStringLiteral("9:0.255")), 3);
    QCOMPARE(errorReport(eriTask(6)).errorString(),
             refusedDuringRecovery(QStringLiteral("Trying to switch off the supply...")));
}

void BusTest::toolBoardSendsTwoFrames()
{
    // The second argument selects the short sequence: the transmitter stop and the broadcast,
    // without the discharge, the switches or the pings.
    QVERIFY(m_bench.startServer(SystemBench::VirtualCan, true));

    m_sim->clear();
    m_sim->failure(42, 0);
    QVERIFY(m_sim->waitForFrames(2));
    QVERIFY(waitForRecoveryEnd());
    QCOMPARE(words(m_sim->received()), (QStringList{QStringLiteral("1:36.255"), QStringLiteral("255:68")}));
}

void BusTest::failureDuringRecoveryGoesToRecovery()
{
    QVERIFY(m_bench.startServer());
    m_sim->transmitter().silent();
    m_sim->clear();
    m_sim->failure(42, 0);
    QVERIFY(m_sim->waitForFrames(1));
    // Sent as soon as the first try is seen, while the silent transmitter still has its remaining
    // tries to go, so it arrives in the middle of the recovery.
    m_sim->failure(28, 1);
    QVERIFY(QTest::qWaitFor([&] { return m_sim->supplyManager().count(18) == 1; }, 2000));
    // One sequence only: the second failure started nothing of its own.
    QCOMPARE(m_sim->transmitter().count(36), 3);
    QVERIFY(m_bench.client().receivesNothing(50));
}

void BusTest::otherHubsSupplyManagerIsNoFailure()
{
    QVERIFY(m_bench.startServer());
    m_sim->clear();
    // Id 100 is hub 1, module 0, by the hub*100+id rule. The payload carries 0x1c, which is 28,
    // the code that starts a recovery in silentSupplyManagerIsTriedThreeTimes.
    m_sim->inject(QCanBusFrame(100, QByteArray("\x1c\x01", 2)));
    QTest::qWait(100);
    QCOMPARE(m_sim->received().size(), 0);
    QVERIFY(m_bench.takesTasks());
}

// Unlike a failure message on an idle server, which starts recovery without a report, a device
// error is reported to the client even when no task is running.
void BusTest::deviceErrorStartsRecovery()
{
    QVERIFY(m_bench.startServer(SystemBench::TestPlugin));
    m_sim->clear();
    m_sim->deviceError(QStringLiteral("The bus went away"));
    const std::unique_ptr<Report> report = m_bench.client().waitForReport();
    const auto* error = reportAs<ErrorReport>(report);
    QVERIFY(error != nullptr);
    QCOMPARE(error->identifier(), quint32(0)); // no task has started a worker yet
    QCOMPARE(error->errorString(), QStringLiteral("Data bus error\nCore::on_errorOccurred, error == The bus went away"));
    QVERIFY(m_sim->waitForFrames(1));
    QCOMPARE(words(m_sim->received()).value(0), QStringLiteral("1:36.255"));
}

void BusTest::batchWithFailureInTheMiddle()
{
    QVERIFY(m_bench.startServer(SystemBench::TestPlugin));
    m_sim->clear();
    // The middle frame is failure 0x2a, which is 42, from the transmitter, between two ping
    // replies from receivers. It must be found although it is neither first nor last in the batch.
    m_sim->batch({QCanBusFrame(4, QByteArray("\x0f\x01", 2)), QCanBusFrame(1, QByteArray("\x2a\x03", 2)),
                  QCanBusFrame(5, QByteArray("\x0f\x02", 2))});
    QVERIFY(m_sim->waitForFrames(1));
    QCOMPARE(words(m_sim->received()).value(0), QStringLiteral("1:36.255"));
    QVERIFY(m_bench.client().receivesNothing(50)); // no worker ran, so no report
    QVERIFY(waitForRecoveryEnd());
}

void BusTest::nonDataFrames()
{
    QVERIFY(m_bench.startServer(SystemBench::TestPlugin));
    QCanBusFrame errorFrame(QCanBusFrame::ErrorFrame);
    // Qt gives these two errors the bits 0x1 and 0x40, which is the text awaited below. The remote
    // frame has no error set, so its flags print empty.
    errorFrame.setError(QCanBusFrame::TransmissionTimeoutError | QCanBusFrame::BusOffError);
    QCanBusFrame remoteFrame(QCanBusFrame::RemoteRequestFrame);
    remoteFrame.setFrameId(7);
    m_sim->batch({errorFrame, remoteFrame});
    QVERIFY(m_bench.server().waitForErrorLine(
        QStringLiteral("Core::on_framesReceived, frameType == 2, frameType != QCanBusFrame::DataFrame")));
    QVERIFY(m_bench.server().waitForErrorLine(QStringLiteral("QFlags(0x1|0x40)")));
    QVERIFY(m_bench.server().waitForErrorLine(
        QStringLiteral("Core::on_framesReceived, frameType == 3, frameType != QCanBusFrame::DataFrame")));
    QVERIFY(m_bench.server().waitForErrorLine(QStringLiteral("QFlags()")));

    // Neither reached the log nor started anything.
    m_sim->deviceError(QStringLiteral("x"));
    const std::unique_ptr<Report> report = m_bench.client().waitForReport();
    QVERIFY(report != nullptr);
    // The device error serves only to obtain a report, since its records carry the traffic log; an
    // empty list shows that neither frame was logged.
    QCOMPARE(report->records(), QStringList());
}

void BusTest::logKeepsTheLastHundredFrames()
{
    QVERIFY(m_bench.startServer(SystemBench::TestPlugin));
    // Identifiers run from 0 to 119. With room for 100 lines the first 20 drop out, so the log
    // starts at 20, which is 0x14, and ends at 119, which is 0x77.
    for (int i = 0; i < 120; ++i)
        m_sim->inject(QCanBusFrame(4, QByteArray("\x0f") + char(i)));
    // All the frames must be in the log before the device error makes the report from it.
    QTest::qWait(200);
    m_sim->deviceError(QStringLiteral("x"));
    const std::unique_ptr<Report> report = m_bench.client().waitForReport();
    QVERIFY(report != nullptr);
    const QStringList lines = report->records();
    QCOMPARE(lines.size(), 100);
    // Oldest first; each received RePing with its identifier, nothing the recovery sent.
    QVERIFY2(lines.first().endsWith(QStringLiteral(" | i | [1]RX-C | RePing       | 0x14 | ")), qPrintable(lines.first()));
    QVERIFY2(lines.last().endsWith(QStringLiteral(" | i | [1]RX-C | RePing       | 0x77 | ")), qPrintable(lines.last()));
    for (const QString& line : lines)
        QVERIFY2(line.mid(8, 5) == QStringLiteral("| i |"), qPrintable(line));
}

void BusTest::unknownPluginIsReported()
{
    QVERIFY(m_bench.startServer(QStringLiteral("nosuchplugin")));
    // The missing device is noticed at construction, but the server keeps running, so a task still
    // gets an answer that names the cause.
    QVERIFY(m_bench.server().waitForErrorLine(QStringLiteral("Core::Core, !(m_canBusDevice != nullptr)")));
    QVERIFY(errorReport(eriTask(5)).errorString().startsWith(QStringLiteral("Can not access data bus\n")));
}

QTEST_GUILESS_MAIN(BusTest)
#include "tst_bus.moc"
