// The repeated reading of one positive pulse on the bus, run by a probe worker against the module
// simulator: its commands, its value, its two stop rules with their timing, and a reading that fails.

#include "BusLog.h"
#include "ProbeThread.h"
#include "SystemBench.h"

#include "hardware/Assistant.h"
#include "hardware/Factors.h"
#include "hardware/Settings.h"

#include <QTest>

#include <atomic>
#include <cmath>

namespace {

using namespace SimCodes;

constexpr quint8 OutputCurrentReceiver = 4;

double timeOf(const QList<SimFrame>& frames, quint8 command)
{
    for (const SimFrame& frame : frames) {
        if (quint8(frame.payload().at(0)) == command)
            return frame.time;
    }
    return -1.0;
}

} // namespace

class RepeatedReadingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void stopRules_data();
    void stopRules();
    void durationCountsFromTheCall();
    void failedReadingLeavesTheTransmitterOn();

private:
    bool read(quint16 voltageIndex, quint16 samples, float reference, float target, quint16 duration);

    SystemBench m_bench;
    ModuleSim& m_sim = m_bench.sim();
    BusHarness& m_harness = m_bench.harness();
    float m_resistance = 0.0f;
    QString m_error;
};

void RepeatedReadingTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
    QVERIFY(m_bench.connectHarness());
}

void RepeatedReadingTest::init()
{
    m_sim.reset();
    Settings::instance()->setSixtySamplesPerSecond(false);
    Factors::instance()->clearHardwareIdentifiersFactors();
    Factors::instance()->addHardwareIdentifierFactor(OutputCurrentReceiver, 1.0f);
    m_resistance = -1.0f;
}

bool RepeatedReadingTest::read(quint16 voltageIndex, quint16 samples, float reference, float target, quint16 duration)
{
    ProbeThread probe([&](ProbeThread& p) {
        return p.rxSet(OutputCurrentReceiver, true)
               && p.repeatedReading(voltageIndex, samples, reference, target, duration, m_resistance);
    });
    m_sim.clear();
    if (!m_harness.run(&probe))
        return false;
    m_error = probe.error();
    return probe.result();
}

void RepeatedReadingTest::stopRules_data()
{
    QTest::addColumn<QList<qint32>>("readings"); // receiver 4's value in each acquisition, the last repeated
    QTest::addColumn<quint16>("voltageIndex");
    QTest::addColumn<float>("target");
    QTest::addColumn<int>("acquisitions");
    QTest::addColumn<float>("resistance");

    // U of index 51 over the reading over 100 ohms.
    const float u51 = Assistant::voltageIndexToVoltage(51);
    QTest::newRow("target 0, duration 0: one reading") << QList<qint32>{250} << quint16(51) << 0.0f << 1
                                                       << u51 / (250.0f / 100.0f);
    QTest::newRow("a reading equal to the target stops") << QList<qint32>{500, 250} << quint16(51) << u51 / 2.5f << 2
                                                         << u51 / 2.5f;
    QTest::newRow("the target is met on the third reading") << QList<qint32>{1000, 800, 100} << quint16(51) << 10000.0f
                                                            << 3 << u51 / 1.0f;
    // Either sign of the reading counts alike.
    QTest::newRow("a negative reading") << QList<qint32>{-250} << quint16(51) << 0.0f << 1 << u51 / 2.5f;
}

void RepeatedReadingTest::stopRules()
{
    QFETCH(QList<qint32>, readings);
    QFETCH(quint16, voltageIndex);
    QFETCH(float, target);
    QFETCH(int, acquisitions);
    QFETCH(float, resistance);

    std::atomic<int> acquisition{-1};
    m_sim.setSampleSource([&](quint8 receiver, int index, const SimSetup&) {
        if (receiver != OutputCurrentReceiver)
            return 0;
        if (index == 0)
            ++acquisition;
        return readings.at(qMin(int(acquisition), readings.size() - 1));
    });
    // A duration far beyond the readings: only the target stops them.
    QVERIFY(read(voltageIndex, 2, 100.0f, target, target == 0.0f ? 0 : 60000));
    QCOMPARE(m_resistance, resistance);
    QCOMPARE(m_sim.acquisitions().size(), acquisitions);
    QStringList expected{"TSet", "TAB"};
    for (int i = 0; i < acquisitions; ++i)
        expected << "RStart";
    expected << "TStop" << "TDischarge";
    QCOMPARE(BusLog::commandNames(m_sim.received()).mid(1), expected);
    QCOMPARE(m_sim.transmitter().count(Command::TSet), 1);
}

void RepeatedReadingTest::durationCountsFromTheCall()
{
    // Index 0 drives no voltage: every reading is 0 / 0, not a number, and never meets the target.
    m_sim.receiver(OutputCurrentReceiver).setSample(0);
    const quint16 duration = 150;
    QVERIFY(read(0, 1, 100.0f, 1.0f, duration));
    QVERIFY(std::isnan(m_resistance));
    const QList<SimFrame> frames = m_sim.received();
    const double set = timeOf(frames, Command::TSet);
    const double on = timeOf(frames, Command::TAB);
    const double stop = timeOf(frames, Command::TStop);
    // 40 ms start time, then one sample of 20 ms (the first half a period after its start) after the other.
    QVERIFY2(on - set < 5.0, qPrintable(QString::number(on - set)));
    QVERIFY2(timeOf(frames, Command::RStart) - on >= 39.5, qPrintable(QString::number(timeOf(frames, Command::RStart) - on)));
    QVERIFY2(stop - set >= duration - 0.5, qPrintable(QString::number(stop - set)));
    QVERIFY2(stop - set < duration + 25.0, qPrintable(QString::number(stop - set)));
    const int readings = m_sim.acquisitions().size();
    QVERIFY2(readings >= 6 && readings <= 12, qPrintable(QString::number(readings)));
    // The discharge follows the stop, and the step returns 20 ms later at the earliest.
    QCOMPARE(BusLog::commandNames(frames).mid(frames.size() - 2), (QStringList{"TStop", "TDischarge"}));
}

void RepeatedReadingTest::failedReadingLeavesTheTransmitterOn()
{
    m_sim.receiver(OutputCurrentReceiver).setSample(250).dropSample(0);
    QVERIFY(!read(51, 1, 100.0f, 1.0e9f, 1000));
    // No sample came at all, so no receiver is named.
    QCOMPARE(m_error, QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == %1, time.elapsed() >= t\n"
                                     "[1] Unknown")
                          .arg(Assistant::measurementTimeout(1)));
    QCOMPARE(m_sim.transmitter().count(Command::TStop), 0);
    QCOMPARE(m_sim.transmitter().count(Command::TDischarge), 0);
    QCOMPARE(m_sim.setup().output, SimSetup::Output::AB);
}

QTEST_GUILESS_MAIN(RepeatedReadingTest)
#include "RepeatedReadingTest.moc"
