// The laboratory's receiver and transmitter tests end to end over the laboratory's wiring: contact,
// receiver calibration against the 47 ohm reference, receiver polarity and the transmitter, each healthy
// and with a fault; and a calibration without any signal, which must not pass.

#include "LabBench.h"

#include <QTest>

namespace {

using Test = LabTask::Test;
namespace Command = SimCodes::Command;

// Overload beside the bench's own fields helper, for tasks that depend on the transmitter's
// voltage index. What it does not set keeps the LabFields default, so callers add samples, cycles
// or relays themselves.
LabFields fields(Test test, quint16 voltageIndex)
{
    LabFields f;
    f.test = test;
    f.voltageIndex = voltageIndex;
    return f;
}

// Eleven calibration lines: every channel at 0.0 % but those given.
QString calibrationLines(const QMap<int, QString>& deviations, const QSet<int>& failing)
{
    // Each line begins with its line break, so the result can be appended directly to the verdict
    // word. Deviations are passed as text, which lets a row expect "nan". The percent sign before
    // the bracket is no place marker and survives arg(). The failing set is separate from the
    // deviations, since a channel may deviate and still pass.
    QString lines;
    for (int channel = 1; channel <= 11; ++channel) {
        lines += QStringLiteral("\nChannel: %1, Deviation: %2 % [%3]")
                     .arg(channel)
                     .arg(deviations.value(channel, QStringLiteral("0.0")))
                     .arg(failing.contains(channel) ? QStringLiteral("FAIL") : QStringLiteral("OK"));
    }
    return lines;
}

QString polarityLines(const QSet<int>& reversed)
{
    QString lines;
    // Channels go up in twos because this test uses the row receivers 5, 7, 9, 11, 13 and 15; a
    // channel is its receiver's number minus 4, which gives 1, 3, 5, 7, 9 and 11.
    for (int channel = 1; channel <= 11; channel += 2) {
        // A reversed channel shows the opposite sign in both columns, with the size unchanged.
        const bool turned = reversed.contains(channel);
        lines += QStringLiteral("\nChannel: %1, Input voltage: %2 mV (negative), %3 mV (positive) [%4]")
                     .arg(channel)
                     .arg(turned ? QStringLiteral("20000.000") : QStringLiteral("-20000.000"))
                     .arg(turned ? QStringLiteral("-20000.000") : QStringLiteral("20000.000"))
                     .arg(turned ? QStringLiteral("FAIL") : QStringLiteral("OK"));
    }
    return lines;
}

} // namespace

// Verdict tests compare the whole report text, and failedStep the whole error text, so a change of
// wording or rounding in the server shows up here. As each test needs its own wiring or fault,
// that is set after prepare and before the task runs.
class LabReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void verdicts_data();
    void verdicts();
    void contact_data();
    void contact();
    void transmitter_data();
    void transmitter();
    void failedStep_data();
    void failedStep();

private:
    LabBench m_bench;
};

void LabReceiverTest::initTestCase()
{
    QVERIFY(m_bench.start());
}

void LabReceiverTest::cleanup()
{
    m_bench.stopServer();
}

void LabReceiverTest::verdicts_data()
{
    QTest::addColumn<LabFields>("task");
    QTest::addColumn<LabSetup>("setup");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    // The fixture drives 50 mA through 10 kohm, 47 of them the reference: 2350 mV across it.
    LabFields calibration = fields(Test(12), 2047);
    // Two samples for each pulse; the row without signal below builds its own fields and keeps the
    // default.
    calibration.samples = 2;
    QTest::newRow("12 calibrated") << calibration << LabSetup([](LabBench&) {}) << true
                                   << QStringLiteral("OK") + calibrationLines({}, {});
    // Channel 5 (receiver 9) reads the reference as 47.4, 47.5 and 46.6 ohms.
    QTest::newRow("12 at 47.4 ohms") << calibration << LabSetup([](LabBench& b) { b.lab().setGain(9, 47.4 / 47.0); })
                                     << true << QStringLiteral("OK") + calibrationLines({{5, QStringLiteral("0.9")}}, {});
    // The limit lies between this row and the one above: 47.5 / 47 is 1.06 % too high, shown as
    // 1.1, and fails, while 47.4 / 47 is 0.85 % too high, shown as 0.9, and passes.
    QTest::newRow("12 at 47.5 ohms") << calibration << LabSetup([](LabBench& b) { b.lab().setGain(9, 47.5 / 47.0); })
                                     << false
                                     << QStringLiteral("FAIL") + calibrationLines({{5, QStringLiteral("1.1")}}, {5});
    // The same distance below the reference, -0.85 %, passes too, so the sign of the deviation
    // reaches the text but does not decide the verdict.
    QTest::newRow("12 at 46.6 ohms") << calibration << LabSetup([](LabBench& b) { b.lab().setGain(9, 46.6 / 47.0); })
                                     << true << QStringLiteral("OK") + calibrationLines({{5, QStringLiteral("-0.9")}}, {});
    // A reversed receiver still reads the reference's size.
    QTest::newRow("12 reversed channel") << calibration << LabSetup([](LabBench& b) { b.lab().reverse(6); }) << true
                                         << QStringLiteral("OK") + calibrationLines({}, {});
    // No signal at all gives no number on any channel, and no pass.
    QMap<int, QString> noNumber;
    QSet<int> all;
    // Every channel must be marked as failing. Comparisons with NaN are false, so a check that
    // merely asked whether the deviation exceeds the limit would let these channels pass.
    for (int channel = 1; channel <= 11; ++channel) {
        noNumber.insert(channel, QStringLiteral("nan"));
        all.insert(channel);
    }
    QTest::newRow("12 without signal") << fields(Test(12), 0) << LabSetup([](LabBench&) {}) << false
                                       << QStringLiteral("FAIL") + calibrationLines(noNumber, all);

    QTest::newRow("13 healthy") << fields(Test(13), 102) << LabSetup([](LabBench&) {}) << true
                                << QStringLiteral("OK") + polarityLines({});
    // Receiver 9 is channel 5. Calibration accepts a reversed receiver, since it judges size
    // alone; this test must reject it.
    QTest::newRow("13 reversed receiver") << fields(Test(13), 102) << LabSetup([](LabBench& b) { b.lab().reverse(9); })
                                          << false << QStringLiteral("FAIL") + polarityLines({5});
}

void LabReceiverTest::verdicts()
{
    QFETCH(LabFields, task);
    QFETCH(LabSetup, setup);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QVERIFY(m_bench.prepare());
    // The row's wiring change comes after prepare and before the run, so the task measures the
    // changed fixture.
    setup(m_bench);

    QString error;
    const std::unique_ptr<Report> report = m_bench.run(task.task(), &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    // The text is compared before the verdict, because a mismatch there shows which channel went
    // wrong, while the flag tells nothing more than pass or fail.
    QCOMPARE(lab(report)->text(), text);
    QCOMPARE(lab(report)->ok(), ok);
    // Relays 0 and 49 of the main unit on rows 1 to 6 for the calibration, on every row for the polarity.
    const QList<SimFrame> configured = m_bench.workerFrames(-1, Command::SCfg);
    // Calibration starts at row 1 and polarity at row 0, which makes 2 * 6 = 12 or 2 * 7 = 14
    // frames.
    const int first = task.test == Test(12) ? 1 : 0;
    QCOMPARE(configured.size(), 2 * (7 - first));
    // Frames come in pairs for a row: relay 0 from module 2, then relay 49 from module 3. In the
    // calibration frame 5 is odd, so it goes to module 3 with row 1 + 5 / 2 = 3 and relay 49.
    for (int i = 0; i < configured.size(); ++i) {
        QCOMPARE(int(configured[i].frameId()), i % 2 == 0 ? 2 : 3);
        QCOMPARE(configured[i].payload().mid(2), QByteArray() + char(first + i / 2) + char(i % 2 == 0 ? 0 : 49));
    }
}

void LabReceiverTest::contact_data()
{
    // The contacts are the relay's resistances cycle by cycle; the expected value is their
    // maximum.
    QTest::addColumn<QList<double>>("contacts");
    QTest::addColumn<float>("resistance");

    QTest::newRow("1000 ohms") << QList<double>{1000} << 1000.0f;
    QTest::newRow("1250 ohms") << QList<double>{1250} << 1250.0f;
    // The largest of the cycles, neither the first nor the last.
    QTest::newRow("800, 1250, 1000 ohms") << QList<double>{800, 1250, 1000} << 1250.0f;
}

void LabReceiverTest::contact()
{
    QFETCH(QList<double>, contacts);
    QFETCH(float, resistance);
    QVERIFY(m_bench.prepare());
    // Relay 7 must be the same here and in the task's firstRelay, or the task would measure a
    // contact without these resistances.
    m_bench.lab().setContactResistances(0, 7, contacts);
    LabFields task = fields(Test(7), 2047);
    task.firstRelay = 7;
    task.cycles = 3;

    QString error;
    const std::unique_ptr<Report> report = m_bench.run(task.task(), &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    QVERIFY(lab(report)->ok());
    QVERIFY(lab(report)->text().isNull());
    // Three cycles leave a single sample in the report, not one for each cycle.
    QCOMPARE(lab(report)->samples(), QVector<float>{resistance});
    // One relay on the current row, once per cycle.
    const QList<SimFrame> configured = m_bench.workerFrames(-1, Command::SCfg);
    QCOMPARE(configured.size(), 3);
    // The explicit length is needed because the row byte is zero: as a plain C string the array
    // would end before the relay.
    for (const SimFrame& frame : configured)
        QCOMPARE(frame.payload().mid(2), QByteArray("\x00\x07", 2));
    // One pulse for each cycle, which ties the number of measurements to the number of relay
    // closings.
    QCOMPARE(m_bench.workerFrames(1, Command::TAB).size(), 3);
}

void LabReceiverTest::transmitter_data()
{
    QTest::addColumn<bool>("positive");
    QTest::addColumn<QList<int>>("outputs");

    // Each cycle is a pair of opposite pulses, so two cycles give four outputs; positive merely
    // chooses which of the pair leads.
    QTest::newRow("positive first") << true << QList<int>{Command::TAB, Command::TBA, Command::TAB, Command::TBA};
    QTest::newRow("negative first") << false << QList<int>{Command::TBA, Command::TAB, Command::TBA, Command::TAB};
}

void LabReceiverTest::transmitter()
{
    QFETCH(bool, positive);
    QFETCH(QList<int>, outputs);
    QVERIFY(m_bench.prepare());
    LabFields task = fields(Test(16), 2047);
    task.positive = positive;
    task.cycles = 2;

    QString error;
    const std::unique_ptr<Report> report = m_bench.run(task.task(), &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    QVERIFY(lab(report)->ok());
    // 500 V over the fixture's 10 kohm, whichever pulse comes first.
    QCOMPARE(lab(report)->text(), QStringLiteral("Output current: 50.000 mA\nOutput voltage: 500.000 V ?\n"
                                                 "Output power: 25.000 W\nResistance: 10000.000 Ohm"));
    // Collects the order of the output pulses and the delay from each to the receivers' start.
    QList<int> sent;
    QList<double> starts;
    const QList<SimFrame> frames = m_bench.workerFrames();
    for (int i = 0; i < frames.size(); ++i) {
        // char may be signed, so the code goes through quint8 to compare correctly with the
        // command constants.
        const int code = quint8(frames[i].payload().at(0));
        // The identifier is checked as well as the code, so that frames to other modules cannot be
        // taken for outputs.
        if (frames[i].frameId() == 1 && (code == Command::TAB || code == Command::TBA)) {
            sent.append(code);
            // At fifty samples a second the receiver starts 40 - 20 ms after the output.
            QVERIFY(i + 1 < frames.size() && frames[i + 1].frameId() == 255);
            // The frame after an output must be the broadcast start; the check above also keeps
            // this index inside the list.
            starts.append(frames[i + 1].time - frames[i].time);
        }
    }
    QCOMPARE(sent, outputs);
    // Starting before 20 ms would sample too early in the pulse; the upper bound leaves 15 ms for
    // the timing of the running system.
    for (const double start : starts)
        QVERIFY2(start >= 20 && start < 35, qPrintable(QString::number(start)));
}

void LabReceiverTest::failedStep_data()
{
    QTest::addColumn<LabFields>("task");
    QTest::addColumn<QString>("error");

    // With the single default sample the time limit is 15 + 20 = 35 ms.
    LabFields contact = fields(Test(7), 2047);
    // Alone, the current receiver sends nothing, so no receiver is named; with the others, it is.
    QTest::newRow("7") << contact << QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 35, time.elapsed() >= t\n"
                                                    "[1] Unknown");
    // Two samples raise the limit to 15 + 2 * 20 = 55 ms, so this row also shows that the wait
    // follows the sample count.
    LabFields calibration = fields(Test(12), 2047);
    calibration.samples = 2;
    QTest::newRow("12") << calibration
                        << QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 55, time.elapsed() >= t\n"
                                          "[1] Output current receiver");
    // The transmitter test switches the input receivers off, which leaves receiver 4 alone as in
    // the contact test, hence the same unnamed error.
    QTest::newRow("16") << fields(Test(16), 2047)
                        << QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 35, time.elapsed() >= t\n"
                                          "[1] Unknown");
}

void LabReceiverTest::failedStep()
{
    QFETCH(LabFields, task);
    QFETCH(QString, error);
    QVERIFY(m_bench.prepare());
    // Receiver 4 takes part in all three tests, so dropping its first sample is enough to fail
    // each of them.
    m_bench.sim().receiver(4).dropSample(0);
    QCOMPARE(m_bench.error(task.task()), error);
}

QTEST_GUILESS_MAIN(LabReceiverTest)
#include "tst_labreceiver.moc"
