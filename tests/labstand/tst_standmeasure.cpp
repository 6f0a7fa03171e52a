// The stand's contact and insulation tests end to end: the real server on the simulated stand. The
// frames and pauses of each, the contact's largest reading and an open relay, the insulation's probe and
// high-voltage readings with their text to the character, the probe's border of 1.1 times the reference,
// the time limit of the high voltage, and a lost sample, which leaves the transmitter to the recovery.

#include "BusLog.h"
#include "StandBench.h"

#include "hardware/Assistant.h"

#include <QTest>

#include <atomic>
#include <cmath>

namespace {

using Test = StandTask::Test;

constexpr quint8 Module = StandBench::Module;
constexpr quint8 Transmitter = 1;
constexpr quint8 OutputCurrentReceiver = 4;
constexpr quint16 Time = 50;

StandTask contacts(quint8 relay, quint16 cycles)
{
    return StandTask(33, Test::ContactsTest, Module, relay, 0, 0, Time, cycles, false);
}

StandTask insulation(quint8 firstRelay, quint8 lastRelay)
{
    return StandTask(34, Test::InsulationTest, Module, firstRelay, lastRelay, 2, Time, 0, false);
}

// One pulse of the contact test on its relay, as the module, the transmitter and the broadcast see it.
QStringList contactCycle(int relay)
{
    return {QStringLiteral("2 SCfg 0 %1").arg(relay), "2 SApply", "1 TAB", "255 RStart 0 1", "1 TStop",
            "1 TDischarge", "2 SReset"};
}

// The probe at index 51 and, above 10450 ohms, one high-voltage reading at index 1637.
QStringList insulationPair(int relay, bool highVoltage)
{
    QStringList lines{QStringLiteral("2 SCfg 0 %1").arg(relay), QStringLiteral("2 SCfg 0 %1").arg(relay + 1),
                      "2 SApply", "1 TSet 0 51", "1 TAB", "255 RStart 0 10", "1 TStop", "1 TDischarge"};
    if (highVoltage)
        lines << "1 TSet 6 101" << "1 TAB" << "255 RStart 0 10" << "1 TStop" << "1 TDischarge";
    lines << "2 SReset";
    return lines;
}

} // namespace

class StandMeasureTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void contactSound();
    void contactLargestReading();
    void contactOpen();
    void insulationSound();
    void insulationFaulty();
    void insulationProbeBorder_data();
    void insulationProbeBorder();
    void insulationLostSample();

private:
    StandBench m_bench;
};

void StandMeasureTest::initTestCase()
{
    QVERIFY(m_bench.start());
    QVERIFY(m_bench.startServer());
}

void StandMeasureTest::init()
{
    m_bench.renew();
}

void StandMeasureTest::cleanupTestCase()
{
    QVERIFY(m_bench.stopServer());
}

void StandMeasureTest::contactSound()
{
    // 10258.916 mV over 0.1 ohm of contact and the stand's 10 ohms: 1015.734 mA at a factor of 0.001.
    QVERIFY(m_bench.initialize(0.001f));
    const std::unique_ptr<StandReport> report = m_bench.run(contacts(5, 3));
    QVERIFY(report != nullptr);
    QCOMPARE(report->identifier(), quint32(33));
    QVERIFY(report->ok());
    QCOMPARE(report->text(), QString());
    QCOMPARE(report->resistance(), 10.1000023f);

    QStringList expected{"1 Ping", "2 SReset", "1 TSet 0 42"};
    for (int cycle = 0; cycle < 3; ++cycle)
        expected << contactCycle(5);
    QCOMPARE(BusLog::story(m_bench.sim(), StandBench::storyModules()), expected);
    // Only the output-current receiver samples.
    for (quint8 receiver = 4; receiver <= 15; ++receiver)
        QCOMPARE(m_bench.sim().receiver(receiver).on(), receiver == OutputCurrentReceiver);
    // The relay settles for the task's time before each pulse, and 10 ms after each reset.
    QVERIFY(BusLog::within(BusLog::gapsAfter(m_bench.sim(), StandBench::storyModules(), "2 SApply"), Time, Time + 15));
    const QList<double> afterReset = BusLog::gapsAfter(m_bench.sim(), StandBench::storyModules(), "2 SReset").mid(1);
    QCOMPARE(afterReset.size(), 2);
    QVERIFY(BusLog::within(afterReset, 10, 25));
}

void StandMeasureTest::contactLargestReading()
{
    // The second of three cycles meets a contact of 90 ohms: the largest reading stands.
    QVERIFY(m_bench.initialize(0.001f));
    std::atomic<int> samples{0};
    SimStand& stand = m_bench.stand();
    m_bench.sim().setSampleSource([&](quint8 receiver, int, const SimSetup& setup) {
        if (receiver == OutputCurrentReceiver)
            stand.highContact(5, ++samples == 2 ? 90.0 : 0.1);
        return stand.sample(receiver, setup);
    });
    const std::unique_ptr<StandReport> report = m_bench.run(contacts(5, 3));
    QVERIFY(report != nullptr);
    QCOMPARE(samples.load(), 3);
    QVERIFY(report->ok());
    QCOMPARE(report->resistance(), 100.000153f);
}

void StandMeasureTest::contactOpen()
{
    // A relay that does not close carries no current: the reading is infinite, and still no failure.
    m_bench.stand().stuckRelay(7, 0);
    QVERIFY(m_bench.initialize(0.001f));
    const std::unique_ptr<StandReport> report = m_bench.run(contacts(7, 2));
    QVERIFY(report != nullptr);
    QVERIFY(report->ok());
    QCOMPARE(report->text(), QString());
    QVERIFY(std::isinf(report->resistance()) && report->resistance() > 0);
}

void StandMeasureTest::insulationSound()
{
    // A sound pair beyond the scale and one at 2.5e9 ohms, both insulated.
    m_bench.stand().leakyInsulation(10, 2.5e9);
    QVERIFY(m_bench.initialize(1.0e-6f));
    const std::unique_ptr<StandReport> report = m_bench.run(insulation(9, 11));
    QVERIFY(report != nullptr);
    QCOMPARE(report->identifier(), quint32(34));
    QVERIFY(report->ok());
    QCOMPARE(report->text(), QStringLiteral("OK\n 9 - 10:     9999.999 MOhm [OK]\n10 - 11:     2500.000 MOhm [OK]"));
    QCOMPARE(report->resistance(), 0.0f);

    const QStringList expected = QStringList{"1 Ping", "2 SReset"} + insulationPair(9, true) + insulationPair(10, true);
    QCOMPARE(BusLog::story(m_bench.sim(), StandBench::storyModules()), expected);
    // The task's time after the first reset, after each apply and after each reset; the transmitter's
    // start before each reading and its discharge after it.
    const double firstReset = BusLog::times(m_bench.sim(), Module, SimCodes::Command::SReset).first();
    QVERIFY(BusLog::times(m_bench.sim(), OutputCurrentReceiver, SimCodes::Command::RSet).first() - firstReset >= Time);
    QVERIFY(BusLog::within(BusLog::gapsAfter(m_bench.sim(), StandBench::storyModules(), "2 SApply"), Time, Time + 15));
    const QList<double> afterReset = BusLog::gapsAfter(m_bench.sim(), StandBench::storyModules(), "2 SReset");
    QVERIFY(BusLog::within(afterReset.mid(1), Time, Time + 15));
    QVERIFY(BusLog::within(BusLog::gapsAfter(m_bench.sim(), StandBench::storyModules(), "1 TAB"), 40, 55));
    QVERIFY(BusLog::within(BusLog::gapsAfter(m_bench.sim(), StandBench::storyModules(), "1 TDischarge"), 20, 35));
}

void StandMeasureTest::insulationFaulty()
{
    // Pair 1-2 takes current already at the probe and gets no high voltage; pair 2-3 stays below 1e9 ohms,
    // so its high-voltage readings go on for the whole second.
    m_bench.stand().leakyInsulation(1, 5000).leakyInsulation(2, 5e8);
    QVERIFY(m_bench.initialize(0.01f));
    const std::unique_ptr<StandReport> report = m_bench.run(insulation(0, 3));
    QVERIFY(report != nullptr);
    QVERIFY(!report->ok());
    QCOMPARE(report->text(), QStringLiteral("FAIL\n 0 -  1:     9999.999 MOhm [OK]\n 1 -  2:        0.005 MOhm [FAIL]"
                                            "\n 2 -  3:      499.817 MOhm [FAIL]"));

    const QStringList story = BusLog::story(m_bench.sim(), StandBench::storyModules());
    const QStringList expected = QStringList{"1 Ping", "2 SReset"} + insulationPair(0, true) + insulationPair(1, false);
    QCOMPARE(story.mid(0, expected.size()), expected);
    // From the high voltage's index setting to its stop: at least a second, and at most one reading more.
    const auto timed = BusLog::timedStory(m_bench.sim(), StandBench::storyModules());
    int highVoltage = -1;
    for (int i = 0; i < timed.size(); ++i) {
        if (timed[i].second == QStringLiteral("1 TSet 6 101"))
            highVoltage = i;
    }
    QVERIFY(highVoltage > 0);
    int stop = highVoltage;
    int readings = 0;
    while (stop < timed.size() && timed[stop].second != QStringLiteral("1 TStop"))
        readings += timed[stop++].second == QStringLiteral("255 RStart 0 10") ? 1 : 0;
    QVERIFY(stop < timed.size());
    const double span = timed[stop].first - timed[highVoltage].first;
    QVERIFY2(span >= 995 && span < 1300, qPrintable(QString::number(span)));
    QVERIFY2(readings >= 4, qPrintable(QString::number(readings)));
    QCOMPARE(timed.last().second, QStringLiteral("2 SReset"));
}

void StandMeasureTest::insulationProbeBorder_data()
{
    QTest::addColumn<bool>("above");
    QTest::newRow("exactly 10450 ohms: no high voltage") << false;
    QTest::newRow("the next reading above: high voltage") << true;
}

void StandMeasureTest::insulationProbeBorder()
{
    QFETCH(bool, above);
    // One of the ten samples of receiver 4 carries the current, so that the converted sample alone sets
    // the average; its factor makes the probe read 1.1 times the 9500 ohm reference to the last bit of the
    // worker's arithmetic: the ten samples summed (one of them not zero) and divided, the current over the
    // reference, the probe's voltage over that. A power of two as the raw sample keeps the factor exact.
    const float reference = 9500.0f;
    const float border = reference * 1.1f;
    const float voltage = Assistant::voltageIndexToVoltage(51);
    const auto reading = [&](float converted) {
        return voltage / (std::fabs(converted / 10.0f) / reference);
    };
    float converted = voltage / border * reference * 10.0f;
    for (int i = 0; i < 64 && reading(converted) != border; ++i)
        converted = std::nextafter(converted, reading(converted) > border ? 1.0e9f : 0.0f);
    QVERIFY(reading(converted) == border);
    while (above && !(reading(converted) > border))
        converted = std::nextafter(converted, 0.0f);
    const qint32 raw = 1 << 22;
    const float factor = converted / float(raw);
    QVector<qint32> samples(10, 0);
    samples[0] = raw;
    m_bench.sim().receiver(OutputCurrentReceiver).setSamples(samples);
    QVERIFY(m_bench.initialize(factor));

    const std::unique_ptr<StandReport> report = m_bench.run(insulation(0, 1));
    QVERIFY(report != nullptr);
    QVERIFY(!report->ok());
    // At the border the probe's reading stands; above it the high voltage follows the probe.
    QStringList expected = QStringList{"1 Ping", "2 SReset"} + insulationPair(0, false);
    if (above)
        expected.last() = QStringLiteral("1 TSet 6 101");
    const QStringList story = BusLog::story(m_bench.sim(), StandBench::storyModules());
    QCOMPARE(above ? QStringList(story.mid(0, expected.size())) : story, expected);
}

void StandMeasureTest::insulationLostSample()
{
    // A lost sample is an error, not a verdict; the transmitter is left pulsing for the recovery to stop.
    m_bench.sim().receiver(OutputCurrentReceiver).dropSample(3);
    QVERIFY(m_bench.initialize(1.0e-6f));
    QString error;
    QVERIFY(m_bench.run(insulation(0, 1), &error) == nullptr);
    QCOMPARE(error, QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 215, time.elapsed() >= t\n"
                                   "[1] Output current receiver"));
    // The worker's last transmitter command is the probe's pulse; the stop that follows is the recovery's.
    QList<QByteArray> commands;
    for (const SimFrame& frame : m_bench.sim().received()) {
        if (frame.frameId() == Transmitter)
            commands.append(frame.payload());
    }
    int lastPulse = -1;
    for (int i = 0; i < commands.size(); ++i) {
        if (quint8(commands[i].at(0)) == SimCodes::Command::TAB)
            lastPulse = i;
    }
    QVERIFY(lastPulse >= 0);
    for (int i = lastPulse + 1; i < commands.size(); ++i)
        QCOMPARE(quint8(commands[i].at(1)), quint8(255));
}

QTEST_GUILESS_MAIN(StandMeasureTest)
#include "tst_standmeasure.moc"
