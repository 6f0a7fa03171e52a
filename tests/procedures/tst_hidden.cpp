// Bridge measurement end to end: the real server on the simulated instrument over a ground with a resistor
// between the two electrodes and a bridge resistance in the transmitter's path. The four-wire reading of
// the closed mode, frame by frame with its pauses, and its end without current, the probe of the open mode on both sides of its margin, the
// two stop rules of the repeated reading with their timing, the one reset of the switches, and the further
// hub of the plus flag.

#include "BusLog.h"
#include "SystemBench.h"
#include "SimGround.h"

#include "hardware/Assistant.h"
#include "records/HiddenReport.h"
#include "records/HiddenTask.h"
#include "records/ResistanceTask.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

constexpr quint8 CurrentReceiver = 4;
constexpr quint8 ChannelZeroReceiver = 5;
// The closed mode reads mA in units of 0.1 µA and mV in units of 1 µV, up to 8388 mV; the open mode reads
// the bridge's mV in units of 10 µV.
constexpr float ClosedCurrentFactor = 0.0001f;
constexpr float ClosedVoltageFactor = 0.001f;
constexpr float BridgeFactor = 0.01f;
const double Infinite = std::numeric_limits<double>::infinity();

HiddenTask closed(quint8 a, quint8 b, float outputVoltage, bool plus = false)
{
    // Neither a pulse duration nor a target is needed in this mode.
    return HiddenTask(13, false, plus, a, b, 0, 3, outputVoltage, 1.0f, 0.0f);
}

HiddenTask open(float outputVoltage, float bridge, float target, quint16 duration, quint16 samples = 1)
{
    return HiddenTask(13, true, false, 3, 8, duration, samples, outputVoltage, bridge, target);
}

bool near(double actual, double expected, double relative)
{
    return std::abs(actual - expected) <= relative * std::abs(expected);
}

} // namespace

class HiddenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closedMode_data();
    void closedMode();
    void closedModeWithoutCurrent_data();
    void closedModeWithoutCurrent();
    void openMode_data();
    void openMode();
    void probeMargin_data();
    void probeMargin();
    void stopAtTheDuration();
    void plusOnOneHub();

private:
    bool prepare(float currentFactor, float voltageFactor = ClosedVoltageFactor);
    float measure(const HiddenTask& task);
    // The commands to a module, by name, in order.
    QStringList commandsTo(quint32 frameId);

    SystemBench m_bench;
    SimGround m_ground;
};

void HiddenTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

void HiddenTest::init()
{
    m_ground.reset();
    m_ground.attach(m_bench.sim());
    QVERIFY(m_bench.startServer());
}

void HiddenTest::cleanup()
{
    m_bench.stopServer();
    m_bench.sim().setHubs(1);
}

bool HiddenTest::prepare(float currentFactor, float voltageFactor)
{
    m_ground.setFactor(CurrentReceiver, currentFactor).setFactor(ChannelZeroReceiver, voltageFactor);
    m_bench.sim().receiver(CurrentReceiver).setFactor(currentFactor);
    m_bench.sim().receiver(ChannelZeroReceiver).setFactor(voltageFactor);
    return m_bench.initialize();
}

float HiddenTest::measure(const HiddenTask& task)
{
    const std::unique_ptr<HiddenReport> report = m_bench.answerAs<HiddenReport>(task);
    return report != nullptr ? report->resistance() : -1.0f;
}

QStringList HiddenTest::commandsTo(quint32 frameId)
{
    QStringList names;
    for (const SimFrame& frame : m_bench.sim().received()) {
        if (frame.frameId() == frameId)
            names << BusLog::commandName(frame);
    }
    return names;
}

void HiddenTest::closedMode_data()
{
    QTest::addColumn<quint8>("a");
    QTest::addColumn<quint8>("b");
    QTest::addColumn<float>("outputVoltage");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("resistor");
    QTest::addColumn<double>("tolerance");

    QTest::newRow("470 ohm at 10 V") << quint8(3) << quint8(8) << 10000.0f << 41 << 470.0 << 1e-4;
    QTest::newRow("a above b, across the blocks") << quint8(30) << quint8(3) << 20000.0f << 82 << 1500.0 << 1e-4;
    // Just above half an index step: index 1, a current of 0.1 mA.
    QTest::newRow("122.2 mV") << quint8(10) << quint8(11) << 122.2f << 1 << 10.0 << 2e-3;
}

void HiddenTest::closedMode()
{
    QFETCH(quint8, a);
    QFETCH(quint8, b);
    QFETCH(float, outputVoltage);
    QFETCH(int, index);
    QFETCH(double, resistor);
    QFETCH(double, tolerance);
    // Four wires: the contacts carry the current but stay out of the reading.
    m_ground.setResistor(0, a, b, resistor).setContactResistance(0, a, 1000.0).setContactResistance(0, b, 1500.0);
    QVERIFY(prepare(ClosedCurrentFactor));

    const float resistance = measure(closed(a, b, outputVoltage));
    QVERIFY2(near(resistance, resistor, tolerance), qPrintable(QString::number(resistance)));
    QCOMPARE(BusLog::voltageIndexes(m_bench.sim()), QList<int>{index});
    // All receivers read both pulses; both electrodes go on the current line 0 and on line 1 of receiver 5,
    // and the switches are reset at the end.
    const QList<SimAcquisition> acquisitions = m_bench.sim().acquisitions();
    QCOMPARE(acquisitions.size(), 2);
    QCOMPARE(acquisitions.first().receivers.size(), 12);
    QCOMPARE(acquisitions.first().samples, quint16(3));
    QStringList configured;
    for (const SimFrame& frame : m_bench.sim().received()) {
        if (BusLog::commandName(frame) == QLatin1String("SCfg"))
            configured << QStringLiteral("%1 %2").arg(int(frame.payload().at(2))).arg(int(frame.payload().at(3)));
    }
    QCOMPARE(configured, (QStringList{QStringLiteral("0 %1").arg(a), QStringLiteral("0 %1").arg(b),
                                      QStringLiteral("1 %1").arg(a), QStringLiteral("1 %1").arg(b)}));
    QCOMPARE(m_bench.sim().setup().switches.value(0).value(2).lines, (QMap<quint8, QSet<quint8>>()));
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::TAB), 1);
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::TBA), 1);

    // Every frame and pause: the presence check, the reset and 10 ms more, every receiver on at its rate,
    // the index, both electrodes on both lines, the two pulses and the final reset.
    using namespace BusLog;
    QList<int> modules;
    for (int module = 0; module <= 15; ++module)
        modules.append(module);
    const QList<int> receivers = modules.mid(CurrentReceiver);
    const Steps steps = Steps{each(modules, "Ping"), switches("SReset", 10 + 10), receiversSet(receivers, true),
                              each(receivers, "RRate 0"), Step{{voltageIndex(index)}, 0}}
        + inOrder({configure(0, a), configure(0, b), configure(1, a), configure(1, b)})
        + Steps{switches("SApply", 10)} + pulse("TAB", 3) + pulse("TBA", 3) + Steps{switches("SReset")};
    QVERIFY(followsSteps(m_bench.sim().received(), steps));
}

void HiddenTest::closedModeWithoutCurrent_data()
{
    QTest::addColumn<double>("contact");
    QTest::addColumn<float>("outputVoltage");
    QTest::addColumn<int>("index");

    QTest::newRow("an open contact") << Infinite << 10000.0f << 41;
    // Below half an index step the transmitter drives nothing.
    QTest::newRow("100 mV: index 0") << 100.0 << 100.0f << 0;
}

void HiddenTest::closedModeWithoutCurrent()
{
    QFETCH(double, contact);
    QFETCH(float, outputVoltage);
    QFETCH(int, index);
    m_ground.setResistor(0, 3, 8, 470.0).setContactResistance(0, 8, contact);
    QVERIFY(prepare(ClosedCurrentFactor));

    // No resistance can come of no change of current: an error, not an infinite or NaN result.
    QCOMPARE(m_bench.error(closed(3, 8, outputVoltage)),
             QStringLiteral("Transmitter does not work\n"
                            "HiddenThread::run, outputCurrent == 0.000, inputVoltage == 0.000, outputCurrent <= 0.0f"));
    QCOMPARE(BusLog::voltageIndexes(m_bench.sim()), QList<int>{index});
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::TBA), 1);
    // The recovery follows the error.
    QVERIFY(m_bench.waitForRecovery(3000));
}

void HiddenTest::openMode_data()
{
    QTest::addColumn<double>("resistor");
    QTest::addColumn<QList<int>>("indexes");

    // 100 + 1000 ohm is below 1.25 times the bridge: the probe stands.
    QTest::newRow("probe under 1.25 x bridge") << 100.0 << QList<int>{51};
    // 5000 + 1000 ohm is above: measured again at 100 V, where the first reading meets the target.
    QTest::newRow("probe over 1.25 x bridge, target met at once") << 5000.0 << QList<int>{51, 409};
}

void HiddenTest::openMode()
{
    QFETCH(double, resistor);
    QFETCH(QList<int>, indexes);
    const double bridge = 1000.0;
    m_ground.setResistor(0, 3, 8, resistor).setBridgeResistance(bridge);
    QVERIFY(prepare(BridgeFactor));

    const float resistance = measure(open(100000.0f, float(bridge), 1000.0f, 5000, 2));
    // What the transmitter sees, the bridge included.
    QVERIFY2(near(resistance, resistor + bridge, 1e-4), qPrintable(QString::number(resistance)));
    QCOMPARE(BusLog::voltageIndexes(m_bench.sim()), indexes);
    QCOMPARE(m_bench.sim().acquisitions().size(), indexes.size());
    QCOMPARE(m_bench.sim().acquisitions().first().receivers, QList<quint8>{CurrentReceiver});
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::TBA), 0);

    // The relays stay applied through both readings and are reset once, after them.
    const QStringList expected{"Ping", "SReset", "SCfg", "SCfg", "SApply", "SReset"};
    QCOMPARE(commandsTo(2), expected);
    QCOMPARE(commandsTo(3), (QStringList{"Ping", "SReset", "SApply", "SReset"}));
    const QList<SimFrame> frames = m_bench.sim().received();
    double lastDischarge = 0;
    double firstFinalReset = 0;
    for (const SimFrame& frame : frames) {
        if (BusLog::commandName(frame) == QLatin1String("TDischarge"))
            lastDischarge = frame.time;
        if (BusLog::commandName(frame) == QLatin1String("SReset") && firstFinalReset <= lastDischarge)
            firstFinalReset = frame.time;
    }
    QVERIFY(firstFinalReset - lastDischarge >= 19.5);
}

void HiddenTest::probeMargin_data()
{
    QTest::addColumn<bool>("above");
    QTest::addColumn<QList<int>>("indexes");

    QTest::newRow("exactly 1.25 x bridge: the probe stands") << false << QList<int>{51};
    QTest::newRow("the next reading above: measured again") << true << QList<int>{51, 409};
}

void HiddenTest::probeMargin()
{
    QFETCH(bool, above);
    QFETCH(QList<int>, indexes);
    // A constant reading of the bridge's receiver, and the factor that makes it read 1250 ohm at index 51
    // to the last bit of the worker's own arithmetic: the sample times the factor, its mean, over the
    // bridge, the voltage over that.
    const float bridge = 1000.0f;
    const float voltage = Assistant::voltageIndexToVoltage(51);
    const float margin = 1.25f * bridge;
    const qint32 raw = 4000000;
    const auto reading = [&](float factor) { return voltage / (std::fabs(float(raw) * factor / 1.0f) / bridge); };
    float factor = voltage / margin * bridge / float(raw);
    for (int i = 0; i < 64 && reading(factor) != margin; ++i)
        factor = std::nextafter(factor, reading(factor) > margin ? 1.0f : 0.0f);
    QCOMPARE(reading(factor), margin);
    while (above && !(reading(factor) > margin))
        factor = std::nextafter(factor, 0.0f);
    m_bench.sim().receiver(CurrentReceiver).setSample(raw);
    QVERIFY(prepare(factor));

    const float resistance = measure(open(100000.0f, bridge, 1.0f, 5000));
    QCOMPARE(BusLog::voltageIndexes(m_bench.sim()), indexes);
    if (!above)
        QCOMPARE(resistance, margin);
    else
        QVERIFY(resistance > 0.0f);
}

void HiddenTest::stopAtTheDuration()
{
    // A target that the path never reaches: the readings at the task's voltage go on for the duration,
    // counted from the setting of its index.
    const double bridge = 1000.0;
    m_ground.setResistor(0, 3, 8, 50000.0).setBridgeResistance(bridge);
    QVERIFY(prepare(BridgeFactor));
    const quint16 duration = 300;
    const float resistance = measure(open(100000.0f, float(bridge), 1.0e9f, duration));
    QVERIFY2(near(resistance, 51000.0, 1e-3), qPrintable(QString::number(resistance)));

    const QList<SimFrame> frames = m_bench.sim().received();
    double set = -1;
    double stop = -1;
    for (const SimFrame& frame : frames) {
        if (BusLog::commandName(frame) == QLatin1String("TSet"))
            set = frame.time;
        if (BusLog::commandName(frame) == QLatin1String("TStop"))
            stop = frame.time;
    }
    QVERIFY2(stop - set >= duration - 1.0, qPrintable(QString::number(stop - set)));
    // The last reading began before the time was up: one sample (half a period) and the polls after it.
    QVERIFY2(stop - set < duration + 25.0, qPrintable(QString::number(stop - set)));
    QVERIFY2(m_bench.sim().acquisitions().size() > 10, qPrintable(QString::number(m_bench.sim().acquisitions().size())));
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::TAB), 2);
}

void HiddenTest::plusOnOneHub()
{
    // One hub in the server's count; the plus flag counts two while the task runs, and the electrodes
    // are those of the further hub.
    m_bench.sim().setHubs(2);
    m_ground.setResistor(1, 3, 7, 820.0);
    QVERIFY(prepare(ClosedCurrentFactor));

    const float resistance = measure(closed(3, 7, 5000.0f, true));
    QVERIFY2(near(resistance, 820.0, 1e-4), qPrintable(QString::number(resistance)));
    QCOMPARE(commandsTo(339), QStringList{"Ping"});
    QCOMPARE(commandsTo(102), (QStringList{"Ping", "SReset", "SCfg", "SCfg", "SCfg", "SCfg", "SApply", "SReset"}));
    QCOMPARE(commandsTo(103), (QStringList{"Ping", "SReset", "SApply", "SReset"}));
    QCOMPARE(commandsTo(2), (QStringList{"Ping", "SReset", "SReset"}));

    // Afterwards the count is one hub again.
    QCOMPARE(m_bench.error(ResistanceTask(14, HubElectrode(1, 3))),
             QStringLiteral("Invalid task\nResistanceThread::validateTask, hub == 1, !Assistant::validateHub(hub)"));
}

QTEST_GUILESS_MAIN(HiddenTest)
#include "tst_hidden.moc"
