// The transmitter exercises and the factor reading through the real server on the simulated instrument:
// the task's rules, each exercise with its frames, pauses and the transmitter it leaves, a cancel during
// a pulse, and the receivers' factors that a reading replaces or keeps, seen in a self-potential run.

#include "BusLog.h"
#include "SystemBench.h"

#include "records/CancelReport.h"
#include "records/CancelTask.h"
#include "records/EngineReport.h"
#include "records/EngineTask.h"
#include "records/ErrorReport.h"
#include "records/InitializeTask.h"
#include "records/SpReport.h"
#include "records/SpTask.h"

#include <QTest>

#include <limits>

namespace {

namespace Command = SimCodes::Command;
using Exercise = EngineTask::Exercise;
// Frame identifiers on the bus. The receivers run from 4 to 15 with both ends included, which
// makes 12, and the loops below therefore compare with <=.
constexpr quint8 Transmitter = 1;
constexpr quint8 FirstReceiver = 4;
constexpr quint8 LastReceiver = 15;
// In ms: the shortest time between switching the output on and the report. Timeouts for a pulse
// have to be longer.
constexpr double PulseHold = 11000;

// Gives the set frame in the form of BusLog::words: the index is split into its high and low byte,
// both in decimal. 2047 becomes "1:32/7/255" and 0 becomes "1:32/0/0".
QString transmitterSet(quint16 voltageIndex)
{
    return QStringLiteral("1:32/%1/%2").arg(voltageIndex >> 8).arg(voltageIndex & 0xff);
}

} // namespace

// The tests judge an exercise from three sides: the report, the frames with their times as the
// simulator recorded them, and the state in which the simulated transmitter ends. Times come from
// the simulator's clock, so sent frames and the moment of the report can be subtracted.
class EngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refused_data();
    void refused();
    void shortExercises_data();
    void shortExercises();
    void pulses_data();
    void pulses();
    void cancelDuringAPulse();
    void factorReading();
    void failedFactorReadStillReadsTheOthers();

private:
    ModuleSim& sim() { return m_bench.sim(); }

    SystemBench m_bench;
};

void EngineTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

void EngineTest::init()
{
    QVERIFY(m_bench.startServer());
    // Has to follow the start of the server, so that frames from the start do not count as frames
    // of the exercise.
    sim().clear();
}

void EngineTest::cleanup()
{
    m_bench.stopServer();
}

// 2048 is the first index past the range, since pulses() runs with 2047; 65535 is the largest a
// quint16 holds. The row with ex -1 also has a bad index, yet its diagnostic names only ex, so an
// unknown exercise is refused before the index matters.
void EngineTest::refused_data()
{
    QTest::addColumn<int>("ex");
    QTest::addColumn<int>("voltageIndex");
    QTest::addColumn<QString>("diagnostic");

    const QString index = QStringLiteral("ex == %1, voltageIndex == %2, !Assistant::validateVoltageIndex(voltageIndex)");
    QTest::newRow("positive at 2048") << 1 << 2048 << index.arg(1).arg(2048);
    QTest::newRow("negative at 65535") << 2 << 65535 << index.arg(2).arg(65535);
    QTest::newRow("ex 5") << 5 << 0 << QStringLiteral("ex == 5");
    QTest::newRow("ex -1") << -1 << 2048 << QStringLiteral("ex == -1");
    QTest::newRow("lowest ex") << std::numeric_limits<int>::min() << 0 << QStringLiteral("ex == -2147483648");
}

void EngineTest::refused()
{
    QFETCH(int, ex);
    QFETCH(int, voltageIndex);
    QFETCH(QString, diagnostic);

    // The casts let the table hold plain integers, including values that name no exercise.
    QCOMPARE(m_bench.error(EngineTask(1, Exercise(ex), quint16(voltageIndex))),
             QStringLiteral("Invalid task\nEngineThread::validateTask, ") + diagnostic);
    QVERIFY(BusLog::beforeRecovery(sim()).isEmpty());
}

void EngineTest::shortExercises_data()
{
    QTest::addColumn<int>("ex");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("frames");
    // The pause after each frame, in ms.
    QTest::addColumn<QList<double>>("pauses");
    QTest::addColumn<quint16>("index");

    // The voltage index of the task is not looked at; the toggle does not look at the changed flag.
    QTest::newRow("stop") << 3 << false << QStringList{"1:36", "1:35"} << QList<double>{0, 100} << quint16(0);
    // Two set frames, lowest index first, then the highest, which is also where the transmitter is
    // left.
    QTest::newRow("toggle") << 4 << false << QStringList{transmitterSet(0), transmitterSet(2047)}
                            << QList<double>{200, 200} << quint16(2047);
    QTest::newRow("toggle, changed") << 4 << true << QStringList{transmitterSet(0), transmitterSet(2047)}
                                     << QList<double>{200, 200} << quint16(2047);
}

void EngineTest::shortExercises()
{
    QFETCH(int, ex);
    QFETCH(bool, changed);
    QFETCH(QStringList, frames);
    QFETCH(QList<double>, pauses);
    QFETCH(quint16, index);

    sim().transmitter().setChanged(changed);
    const std::unique_ptr<Report> answer = m_bench.answer(EngineTask(2, Exercise(ex), 65535));
    // Read at once after the answer, because any time spent in between would be added to the last
    // pause.
    const double reported = sim().elapsed();
    QVERIFY(reportAs<EngineReport>(answer) != nullptr);
    QCOMPARE(answer->identifier(), quint32(2));

    const QList<SimFrame> sent = BusLog::beforeRecovery(sim());
    // Must stay ahead of the loop: it ensures that there are as many frames as expected, and so a
    // pause for each index that the loop reads.
    QCOMPARE(BusLog::words(sent), frames);
    for (int i = 0; i < sent.size(); ++i) {
        // A pause lasts until the next frame or, after the last one, until the report. For the
        // toggle that gives two spans of at least 200 ms each, and the limit of 600 ms below
        // leaves less than 200 ms for everything else.
        const double next = i + 1 < sent.size() ? sent.at(i + 1).time : reported;
        QVERIFY2(next - sent.at(i).time >= pauses.at(i), qPrintable(QString::number(next - sent.at(i).time)));
    }
    QVERIFY2(reported - sent.first().time < 600, qPrintable(QString::number(reported - sent.first().time)));
    QCOMPARE(sim().setup().voltageIndex, index);
    QCOMPARE(sim().setup().output, SimSetup::Output::Off);
}

void EngineTest::pulses_data()
{
    QTest::addColumn<int>("ex");
    QTest::addColumn<quint16>("voltageIndex");
    QTest::addColumn<bool>("changed");

    // The two rows cover both polarities, both ends of the index range and both states of the
    // changed flag.
    QTest::newRow("positive at 2047, changed") << 1 << quint16(2047) << true;
    QTest::newRow("negative at 0, unchanged") << 2 << quint16(0) << false;
}

void EngineTest::pulses()
{
    QFETCH(int, ex);
    QFETCH(quint16, voltageIndex);
    QFETCH(bool, changed);

    sim().transmitter().setChanged(changed);
    // The 15000 ms have to cover the hold of 11000 ms as well as the frames before it.
    const std::unique_ptr<Report> answer = m_bench.answer(EngineTask(3, Exercise(ex), voltageIndex), 15000);
    const double reported = sim().elapsed();
    QVERIFY(reportAs<EngineReport>(answer) != nullptr);
    // Every frame out and every reply, TDischarge having none.
    QCOMPARE(answer->records().size(), 7);

    const QList<SimFrame> sent = BusLog::beforeRecovery(sim());
    const QString output = ex == 1 ? QStringLiteral("1:33") : QStringLiteral("1:34");
    // Four frames out and three replies make up the seven records counted above.
    QCOMPARE(BusLog::words(sent), (QStringList{"1:36", "1:35", transmitterSet(voltageIndex), output}));
    QVERIFY(sent.at(2).time - sent.at(1).time >= 20);
    // The changed flag decides whether there is a pause of at least 10 ms between setting the
    // voltage and switching the output on.
    const double setToOutput = sent.at(3).time - sent.at(2).time;
    if (changed)
        QVERIFY2(setToOutput >= 10, qPrintable(QString::number(setToOutput)));
    else
        QVERIFY2(setToOutput < 10, qPrintable(QString::number(setToOutput)));
    QVERIFY(reported - sent.at(3).time >= PulseHold);
    QVERIFY(reported - sent.at(3).time < PulseHold + 500);

    // The pulse is what the exercise is for: the output is still on after the report.
    const SimSetup setup = sim().setup();
    // Positive drives the output as AB, negative as BA.
    QCOMPARE(setup.output, ex == 1 ? SimSetup::Output::AB : SimSetup::Output::BA);
    QCOMPARE(setup.voltageIndex, voltageIndex);
}

void EngineTest::cancelDuringAPulse()
{
    m_bench.client().send(EngineTask(4, Exercise::TxPositive, 1000));
    // An empty payload means that the frame never came. The cancel must wait for this frame, or it
    // could arrive before the output is on.
    QVERIFY(!BusLog::waitForCommand(sim(), Transmitter, Command::TAB).payload().isEmpty());
    m_bench.client().send(CancelTask(5));
    const std::unique_ptr<Report> cancelled = m_bench.client().waitForReport();
    QVERIFY(reportAs<CancelReport>(cancelled) != nullptr);
    QCOMPARE(cancelled->identifier(), quint32(5));
    // The recovery stops the transmitter; the dropped exercise never reports.
    const SimFrame stop = BusLog::waitForCommand(sim(), Transmitter, Command::TStop, 2);
    // Checked first because at(1) below needs a second byte. It is the second stop that is waited
    // for, as the exercise begins with one of its own.
    QVERIFY(stop.payload().size() == 2);
    // The identifier proves that this stop belongs to the recovery and not to the exercise.
    QCOMPARE(quint8(stop.payload().at(1)), BusLog::RecoveryIdentifier);
    QVERIFY(QTest::qWaitFor([this] { return sim().setup().output == SimSetup::Output::Off; }, 1000));
    QVERIFY(m_bench.client().receivesNothing(300));
}

// Works in three steps: initialize with a factor of 2, read the factors again after changing them
// to 0.5, then measure. The measured values show which factor the server uses for each receiver,
// as the raw sample stays at 1000 throughout.
void EngineTest::factorReading()
{
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        sim().receiver(receiver).setFactor(2.0f).setSample(1000);
    QVERIFY(m_bench.answer(InitializeTask(6, 0, false, {})) != nullptr);

    // New factors but for a silent receiver and one whose factor is no number.
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver)
        sim().receiver(receiver).setFactor(0.5f);
    sim().receiver(9).setFactor(std::numeric_limits<float>::quiet_NaN());
    sim().receiver(11).silent();
    // Drops the frames recorded so far but leaves the modules as they were set: receiver 11 is
    // still silent in the reading below.
    sim().clear();
    const std::unique_ptr<Report> answer = m_bench.answer(EngineTask(7, Exercise::RxInitialize, 0));
    QVERIFY(reportAs<EngineReport>(answer) != nullptr);
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver) {
        QCOMPARE(BusLog::commands(sim(), receiver, Command::Ping).size(), 1);
        // A receiver that does not answer the ping is not asked for its factor. That makes 12
        // pings and 11 reads, 23 frames in all.
        QCOMPARE(BusLog::commands(sim(), receiver, Command::RRead).size(), receiver == 11 ? 0 : 1);
    }
    // The data card is left alone and nothing else is addressed.
    QCOMPARE(sim().received().size(), 2 * 12 - 1);

    // Receivers 5, 9 and 11 see channels 0, 4 and 6.
    sim().receiver(11).normal();
    // Channel n is measured by receiver n + 5. The three channels stand for a receiver with a new
    // factor, one whose reading was no number and one that was silent.
    const SpTask sp(8, {{0, {HubElectrode(0, 1), HubElectrode(0, 2)}},
                        {4, {HubElectrode(0, 10), HubElectrode(0, 11)}},
                        {6, {HubElectrode(0, 20), HubElectrode(0, 21)}}});
    const std::unique_ptr<Report> measured = m_bench.answer(sp);
    const auto* report = reportAs<SpReport>(measured);
    QVERIFY(report != nullptr);
    const QMap<quint8, QVector<float>> samples = report->channelsInputVoltageSamples();
    // 1000 * 0.5 = 500 with the new factor; the other two keep the old one, 1000 * 2 = 2000. A
    // missing channel would give 0 and fail.
    QCOMPARE(samples.value(0).value(0), 500.0f);
    QCOMPARE(samples.value(4).value(0), 2000.0f);
    QCOMPARE(samples.value(6).value(0), 2000.0f);
}

void EngineTest::failedFactorReadStillReadsTheOthers()
{
    // Only the factor request is ignored. The ping is still answered, so this ends in an error,
    // unlike the fully silent receiver in factorReading().
    sim().receiver(10).ignore(Command::RRead);
    const std::unique_ptr<Report> answer = m_bench.answer(EngineTask(9, Exercise::RxInitialize, 0));
    const auto* error = reportAs<ErrorReport>(answer);
    QVERIFY(error != nullptr);
    const QList<SimFrame> reads = BusLog::commands(sim(), 10, Command::RRead);
    QCOMPARE(reads.size(), 1);
    // The command identifier is taken from the request that was recorded, because it depends on
    // how many requests went before. It is padded to two hex digits, so 13 is written as 0d.
    QCOMPARE(error->errorString(),
             QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                            "[1] Input voltage receiver #06 [0x0000000a|0x4c.0x%1.0xXX.0xXX.0xXX.0xXX]")
                 .arg(quint8(reads.first().payload().at(1)), 2, 16, QLatin1Char('0')));
    // Leaves the recovery's frames out, so the reads counted below are those of the exercise. One
    // read for each receiver, including those after 10, shows that the failure does not cut the
    // round short.
    const QList<SimFrame> sent = BusLog::beforeRecovery(sim());
    for (quint8 receiver = FirstReceiver; receiver <= LastReceiver; ++receiver) {
        int read = 0;
        for (const SimFrame& frame : sent)
            read += frame.frameId() == receiver && quint8(frame.payload().at(0)) == Command::RRead ? 1 : 0;
        QCOMPARE(read, 1);
    }
}

QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
