// Resistivity imaging end to end: the real server on the simulated instrument over a simulated ground.
// The transmitter setting from its test pulses, the stacking and its stop rule, the checks of every
// half-cycle, the failure messages while the current flows, and the report with every sample.

#include "BusLog.h"
#include "SystemBench.h"
#include "TaskSamples.h"
#include "SimGround.h"

#include "records/EriReport.h"
#include "records/EriTask.h"
#include "records/ErrorReport.h"
#include "records/RecordCode.h"
#include "records/SettingsTask.h"

#include <QTest>

#include <cmath>

namespace {

using Electrodes = QPair<HubElectrode, HubElectrode>;
using Channels = QMap<quint8, Electrodes>;

constexpr quint8 CurrentReceiver = 4;
constexpr quint8 SettingsCode = RecordCode::Settings;
// Samples in µA and in units of 10 µV: fine enough for the arithmetic, wide enough for 1800 mA and 20 V.
constexpr float CurrentFactor = 0.001f;
constexpr float VoltageFactor = 0.01f;
constexpr double Period = 20.0; // ms at 50 samples per second
constexpr double Pi = 3.14159265358979323846;

using TaskSamples::Values;

SettingsTask settings(const Values& values)
{
    return TaskSamples::settingsTask(2, values);
}

Electrodes pair(quint8 m, quint8 n)
{
    return Electrodes(HubElectrode(0, m), HubElectrode(0, n));
}

// A = 0:0 and B = 0:9 around three neighbouring channels, and one that swaps its receiver.
const Channels Line{{0, pair(1, 2)}, {1, pair(2, 3)}, {2, pair(3, 4)}, {6, pair(8, 5)}};

EriTask eri(const Channels& channels = Line)
{
    return EriTask(3, pair(0, 9), channels, false);
}

float voltageOfIndex(int index)
{
    return float(index) / 2047.0f * 500000.0f;
}

// The transfer resistance of four electrodes on a homogeneous half-space, from the textbook formula.
double transferResistance(double resistivity, double spacing, int a, int b, int m, int n)
{
    const auto inverse = [spacing](int x, int y) { return 1.0 / (std::abs(x - y) * spacing); };
    return resistivity / (2.0 * Pi) * (inverse(a, m) - inverse(b, m) - inverse(a, n) + inverse(b, n));
}

double mean(const QVector<float>& values)
{
    double sum = 0.0;
    for (const float value : values)
        sum += double(value);
    return sum / values.size();
}

} // namespace

class EriTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void transmitterSetting_data();
    void transmitterSetting();
    void openCircuitAtTheTestPulses_data();
    void openCircuitAtTheTestPulses();
    void stacking_data();
    void stacking();
    void mostHalfCycles();
    void wrongTransmitterConnection();
    void openCircuitDuringTheCycles();
    void failureMessageDuringTheCycles_data();
    void failureMessageDuringTheCycles();
    void report_data();
    void report();
    void oddChannelAlone();
    void passedCurrentElectrodes();
    void supplyCheck();

private:
    bool prepare(const Values& values);
    std::unique_ptr<EriReport> measure(const EriTask& task = eri());
    int commands(quint8 code);

    SystemBench m_bench;
    SimGround m_ground;
};

void EriTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

void EriTest::init()
{
    m_ground.reset();
    m_ground.attach(m_bench.sim());
    m_ground.setFactor(CurrentReceiver, CurrentFactor).setLoadResistance(1000.0);
    m_bench.sim().receiver(CurrentReceiver).setFactor(CurrentFactor);
    for (quint8 receiver = 5; receiver <= 15; ++receiver) {
        m_ground.setFactor(receiver, VoltageFactor);
        m_bench.sim().receiver(receiver).setFactor(VoltageFactor);
    }
    QVERIFY(m_bench.startServer());
}

void EriTest::cleanup()
{
    m_bench.stopServer();
}

bool EriTest::prepare(const Values& values)
{
    if (!m_bench.initialize())
        return false;
    const std::unique_ptr<Report> set = m_bench.answer(settings(values));
    m_bench.sim().clear();
    return set != nullptr && set->code() == SettingsCode;
}

std::unique_ptr<EriReport> EriTest::measure(const EriTask& task)
{
    return m_bench.answerAs<EriReport>(task, 60000);
}

int EriTest::commands(quint8 code)
{
    return m_bench.sim().transmitter().count(code);
}

void EriTest::transmitterSetting_data()
{
    QTest::addColumn<double>("loadResistance");
    QTest::addColumn<float>("outputVoltage");
    QTest::addColumn<float>("maximumOutputPower");
    QTest::addColumn<int>("index");

    QTest::newRow("100 mV on 1000 ohm") << 1000.0 << 100.0f << 2e8f << 51;
    QTest::newRow("400000 mV on 1000 ohm") << 1000.0 << 400000.0f << 2e8f << 1638;
    QTest::newRow("current limited") << 10.0 << 50000.0f << 2e8f << 74;
    QTest::newRow("current and power limited") << 100.0 << 500000.0f << 2e8f << 579;
    QTest::newRow("power limited by the setting") << 1000.0 << 400000.0f << 1e6f << 129;
}

void EriTest::transmitterSetting()
{
    QFETCH(double, loadResistance);
    QFETCH(float, outputVoltage);
    QFETCH(float, maximumOutputPower);
    QFETCH(int, index);
    m_ground.setLoadResistance(loadResistance);
    Values values;
    values.outputVoltage = outputVoltage;
    values.maximumOutputPower = maximumOutputPower;
    QVERIFY(prepare(values));

    const std::unique_ptr<EriReport> report = measure();
    QVERIFY(report != nullptr);
    // The test pulses at the lowest index, then the index of the measurement.
    QCOMPARE(BusLog::voltageIndexes(m_bench.sim()), (QList<int>{51, index}));
    const float voltage = voltageOfIndex(index);
    QCOMPARE(report->outputVoltagePulseSamples().first(), QVector<float>(8, voltage));
    QCOMPARE(report->outputVoltagePulseSamples().at(1), QVector<float>(8, -voltage));
    // The current the chosen index drives, to the receiver's resolution.
    const double current = voltage / loadResistance;
    for (const float sample : report->outputCurrentPulseSamples().first())
        QVERIFY2(std::abs(sample - current) <= CurrentFactor, qPrintable(QString::number(sample)));
}

void EriTest::openCircuitAtTheTestPulses_data()
{
    QTest::addColumn<double>("loadResistance");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("resistance");

    // No current at all: the resistance is infinite.
    QTest::newRow("no current") << 1000.0 << true << QStringLiteral("inf");
    // 12457.254 mV drive 0.0623 mA, which the receiver reads as 62 µA: 12457.254 / 0.062.
    QTest::newRow("200 kohm") << 200000.0 << false << QStringLiteral("200923");
}

void EriTest::openCircuitAtTheTestPulses()
{
    QFETCH(double, loadResistance);
    QFETCH(bool, open);
    QFETCH(QString, resistance);
    m_ground.setLoadResistance(loadResistance);
    if (open)
        m_ground.setOpenFromPulse(1);
    QVERIFY(prepare(Values()));

    QCOMPARE(m_bench.error(eri()),
             QStringLiteral("Open circuit\nEriThread::makeVoltageIndex, resistance == %1, "
                            "resistance > Hardware::Transmitter::Limit::MaxResistance\nA - B: 0:0 - 0:9")
                 .arg(resistance));
    // The two test pulses only; no half-cycle is driven.
    QCOMPARE(commands(SimCodes::Command::TAB), 1);
    QCOMPARE(commands(SimCodes::Command::TBA), 1);
    QCOMPARE(BusLog::voltageIndexes(m_bench.sim()), QList<int>{51});
}

void EriTest::stacking_data()
{
    QTest::addColumn<quint8>("minimumStackings");
    QTest::addColumn<quint8>("maximumStackings");
    QTest::addColumn<double>("noise");
    QTest::addColumn<int>("cycles");

    // Repeatable samples: every estimate equals the first, so the spread is 0 as soon as it may stop.
    QTest::newRow("stable ground stops at the minimum") << quint8(3) << quint8(5) << 0.0 << 5;
    QTest::newRow("noisy ground goes to the maximum") << quint8(3) << quint8(5) << 20.0 << 7;
    QTest::newRow("one stacking") << quint8(1) << quint8(1) << 20.0 << 3;
    // A single estimate has no spread, whatever the noise.
    QTest::newRow("minimum 1 stops at the first estimate") << quint8(1) << quint8(5) << 20.0 << 3;
    QTest::newRow("noisy ground, more stackings") << quint8(2) << quint8(9) << 20.0 << 11;
}

void EriTest::stacking()
{
    QFETCH(quint8, minimumStackings);
    QFETCH(quint8, maximumStackings);
    QFETCH(double, noise);
    QFETCH(int, cycles);
    m_ground.setNoise(noise);
    Values values;
    values.minimumStackings = minimumStackings;
    values.maximumStackings = maximumStackings;
    QVERIFY(prepare(values));

    const std::unique_ptr<EriReport> report = measure();
    QVERIFY(report != nullptr);
    QCOMPARE(int(report->cycles()), cycles);
    QCOMPARE(report->pulseSamplesBeginningsTimeStamps().size(), cycles);
    // Half-cycles alternate, after one positive and one negative test pulse.
    QCOMPARE(commands(SimCodes::Command::TAB), 1 + (cycles + 1) / 2);
    QCOMPARE(commands(SimCodes::Command::TBA), 1 + cycles / 2);
    QCOMPARE(commands(SimCodes::Command::TStop), 2 + cycles);
}

void EriTest::mostHalfCycles()
{
    // The most stackings the settings take: 255 half-cycles, all that the report's count can say. Short
    // half-cycles keep the test quick.
    Values values;
    values.minimumStackings = 253;
    values.maximumStackings = 253;
    values.pulseSamples = 1;
    values.pauseSamples = 0;
    QVERIFY(prepare(values));
    const std::unique_ptr<EriReport> report = measure();
    QVERIFY(report != nullptr);
    QCOMPARE(int(report->cycles()), 255);
    QCOMPARE(report->pulseSamplesBeginningsTimeStamps().size(), 255);
    QCOMPARE(report->channelsInputVoltagePulseSamples().value(6).size(), 255);
    QCOMPARE(commands(SimCodes::Command::TAB) + commands(SimCodes::Command::TBA), 2 + 255);
}

void EriTest::wrongTransmitterConnection()
{
    m_ground.setCrossedLeads(true);
    QVERIFY(prepare(Values()));
    // 12457.254 mV on 1000 ohm read as 12.457 mA, the wrong way round.
    QCOMPARE(m_bench.error(eri()),
             QStringLiteral("Wrong transmitter connection\nEriThread::makeCycles, outputCurrent == -12.457, "
                            "outputVoltage == 12457.3, outputCurrent < 0.0f || outputVoltage < 0.0f"));
    // Found at the first estimate, after three half-cycles.
    QCOMPARE(commands(SimCodes::Command::TAB), 3);
    QCOMPARE(commands(SimCodes::Command::TBA), 2);
}

void EriTest::openCircuitDuringTheCycles()
{
    // Two test pulses and three half-cycles with current; the estimate of the half-cycle is zero once
    // three half-cycles in a row have none.
    m_ground.setOpenFromPulse(6);
    Values values;
    values.maximumStackings = 10;
    QVERIFY(prepare(values));
    QCOMPARE(m_bench.error(eri()),
             QStringLiteral("Open circuit\nEriThread::makeCycles, resistance == inf, "
                            "resistance > Hardware::Transmitter::Limit::MaxResistance\nA - B: 0:0 - 0:9"));
    QCOMPARE(commands(SimCodes::Command::TAB) + commands(SimCodes::Command::TBA), 2 + 6);
}

void EriTest::failureMessageDuringTheCycles_data()
{
    QTest::addColumn<float>("outputVoltage");
    QTest::addColumn<quint8>("reason");
    QTest::addColumn<QString>("text");

    // A short circuit at the lowest index is worded as one; at a higher index as too much power.
    QTest::newRow("short circuit at index 51") << 100.0f << SimCodes::TransmitterFail::ShortCircuit
                                              << QStringLiteral("Transmitter detected short circuit\n"
                                                                "Crash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason");
    QTest::newRow("short circuit at index 1638") << 400000.0f << SimCodes::TransmitterFail::ShortCircuit
                                                << QStringLiteral("Too high output power\n"
                                                                  "Crash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason");
    QTest::newRow("high temperature") << 400000.0f << SimCodes::TransmitterFail::HighTemperature
                                      << QStringLiteral("Transmitter detected high temperature\n"
                                                        "Crash::crash, Hardware::Transmitter::Fail::HighTemperature == reason");
}

void EriTest::failureMessageDuringTheCycles()
{
    QFETCH(float, outputVoltage);
    QFETCH(quint8, reason);
    QFETCH(QString, text);
    Values values;
    values.outputVoltage = outputVoltage;
    QVERIFY(prepare(values));
    // Right after the third half-cycle starts: the test pulse, then half-cycles 0 and 2.
    m_bench.sim().failure(SimCodes::Message::TOff, reason,
                          SimWhen::command(3, 0, SimCodes::Identifier::Transmitter, SimCodes::Command::TAB));
    const std::unique_ptr<Report> report = m_bench.answer(eri());
    const auto* error = reportAs<ErrorReport>(report);
    QVERIFY(error != nullptr);
    // The note names the electrodes the current flows through.
    QCOMPARE(error->errorString(), text + QStringLiteral("\nA - B: 0:0 - 0:9"));
    QCOMPARE(error->identifier(), quint32(3));
    QVERIFY(!error->records().isEmpty());
}

void EriTest::report_data()
{
    QTest::addColumn<quint16>("pauseSamples");
    QTest::addColumn<quint16>("pulseDelay");
    QTest::addColumn<quint16>("pauseDelay");

    QTest::newRow("defaults") << quint16(1) << quint16(40) << quint16(20);
    QTest::newRow("pauses of 3 samples, longer delays") << quint16(3) << quint16(100) << quint16(60);
    QTest::newRow("no pause samples") << quint16(0) << quint16(40) << quint16(50);
}

void EriTest::report()
{
    QFETCH(quint16, pauseSamples);
    QFETCH(quint16, pulseDelay);
    QFETCH(quint16, pauseDelay);
    const double resistivity = 150.0;
    const double spacing = 2.0;
    const double noise = 0.05;
    m_ground.setResistivity(resistivity).setSpacing(spacing).setNoise(noise);
    // A natural potential of 1 mV a metre along the line shows in the pauses.
    for (quint8 electrode = 0; electrode < 10; ++electrode)
        m_ground.setSelfPotential(0, electrode, electrode * spacing);
    Values values;
    values.pauseSamples = pauseSamples;
    values.pulseDelay = pulseDelay;
    values.pauseDelay = pauseDelay;
    values.coefficientOfVariation = 50.0f; // stops at the minimum
    QVERIFY(prepare(values));

    const std::unique_ptr<EriReport> report = measure();
    QVERIFY(report != nullptr);
    const int cycles = 5;
    const quint16 reportedPauseSamples = pauseSamples > 0 ? pauseSamples : 1;
    QCOMPARE(int(report->cycles()), cycles);
    QCOMPARE(report->pulseSamples(), quint16(8));
    QCOMPARE(report->pauseSamples(), reportedPauseSamples);
    QCOMPARE(report->identifier(), quint32(3));

    // One acquisition a pulse and one a pause, after the three of the test pulses.
    const QList<SimAcquisition> acquisitions = m_bench.sim().acquisitions();
    QCOMPARE(acquisitions.size(), 3 + cycles + (pauseSamples > 0 ? cycles : 0));

    // Time stamps: ordered, and at least as far apart as the acquisitions and delays between them.
    const QVector<quint32>& pulses = report->pulseSamplesBeginningsTimeStamps();
    const QVector<quint32>& pauses = report->pauseSamplesBeginningsTimeStamps();
    QCOMPARE(pulses.size(), cycles);
    QCOMPARE(pauses.size(), cycles);
    QVERIFY(pulses.first() >= pulseDelay);
    // An acquisition of n samples lasts n - 1/2 periods on the simulator; the stamps are whole
    // milliseconds, cut, not rounded.
    const double pulseTime = (8 - 0.5) * Period - 1;
    // After the pause's samples the transmitter discharges for 20 ms.
    const double pauseTime = pauseSamples > 0 ? (pauseSamples - 0.5) * Period - 1 + 20 : 0.0;
    for (int i = 0; i < cycles; ++i) {
        const double toPause = double(pauses[i]) - pulses[i];
        const double minimumToPause = pauseSamples > 0 ? pulseTime + pauseDelay : pulseTime;
        QVERIFY2(toPause >= minimumToPause && toPause < minimumToPause + 100, qPrintable(QString::number(toPause)));
        if (i + 1 < cycles) {
            const double toPulse = double(pulses[i + 1]) - pauses[i];
            const double minimumToPulse = pauseSamples > 0 ? pauseTime + pulseDelay : pauseDelay + pulseDelay - 1;
            QVERIFY2(toPulse >= minimumToPulse && toPulse < minimumToPulse + 100, qPrintable(QString::number(toPulse)));
        }
    }

    // Every vector, half-cycle by half-cycle.
    const float voltage = voltageOfIndex(51);
    const double current = voltage / 1000.0;
    QCOMPARE(report->outputCurrentPulseSamples().size(), cycles);
    QCOMPARE(report->outputCurrentPauseSamples().size(), cycles);
    QCOMPARE(report->outputVoltagePulseSamples().size(), cycles);
    QCOMPARE(report->outputVoltagePauseSamples().size(), cycles);
    QCOMPARE(report->channelsInputVoltagePulseSamples().keys(), Line.keys());
    QCOMPARE(report->channelsInputVoltagePauseSamples().keys(), Line.keys());
    for (int i = 0; i < cycles; ++i) {
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        QCOMPARE(report->outputVoltagePulseSamples().at(i), QVector<float>(8, float(sign) * voltage));
        QCOMPARE(report->outputVoltagePauseSamples().at(i), QVector<float>(reportedPauseSamples, 0.0f));
        const QVector<float>& currentPulse = report->outputCurrentPulseSamples().at(i);
        QCOMPARE(currentPulse.size(), 8);
        for (const float sample : currentPulse)
            QVERIFY2(std::abs(sample - sign * current) <= CurrentFactor, qPrintable(QString::number(sample)));
        QCOMPARE(report->outputCurrentPauseSamples().at(i), QVector<float>(reportedPauseSamples, 0.0f));
        for (auto channel = Line.cbegin(); channel != Line.cend(); ++channel) {
            const int m = channel->first.electrode();
            const int n = channel->second.electrode();
            const QVector<float>& pulse = report->channelsInputVoltagePulseSamples().value(channel.key()).at(i);
            const QVector<float>& pause = report->channelsInputVoltagePauseSamples().value(channel.key()).at(i);
            QCOMPARE(pulse.size(), 8);
            QCOMPARE(pause.size(), int(reportedPauseSamples));
            // V / I of the channel, the natural potential taken off, as the ground's resistivity gives it.
            const double natural = (m - n) * spacing;
            const double ratio = (mean(pulse) - natural) / (sign * current);
            const double expected = transferResistance(resistivity, spacing, 0, 9, m, n);
            const double tolerance = 4 * noise / std::sqrt(8.0) / current + 0.01;
            QVERIFY2(std::abs(ratio - expected) <= tolerance,
                     qPrintable(QStringLiteral("channel %1: %2 instead of %3").arg(channel.key()).arg(ratio).arg(expected)));
            if (pauseSamples > 0) {
                QVERIFY2(std::abs(mean(pause) - natural) <= 4 * noise + VoltageFactor,
                         qPrintable(QStringLiteral("channel %1: %2 in the pause").arg(channel.key()).arg(mean(pause))));
            } else {
                QCOMPARE(pause, QVector<float>{0.0f});
            }
        }
    }
}

void EriTest::oddChannelAlone()
{
    // An odd channel whose neighbours are not requested has both lines to itself.
    const double resistivity = 80.0;
    m_ground.setResistivity(resistivity);
    QVERIFY(prepare(Values()));
    const Channels channels{{3, pair(5, 2)}};
    const std::unique_ptr<EriReport> report = measure(eri(channels));
    QVERIFY(report != nullptr);
    QCOMPARE(report->channelsInputVoltagePulseSamples().keys(), QList<quint8>{3});
    const double current = voltageOfIndex(51) / 1000.0;
    const double ratio = mean(report->channelsInputVoltagePulseSamples().value(3).first()) / current;
    const double expected = transferResistance(resistivity, 1.0, 0, 9, 5, 2);
    QVERIFY2(std::abs(ratio - expected) <= 0.01, qPrintable(QString::number(ratio)));
}

void EriTest::passedCurrentElectrodes()
{
    // The switches are not told about A and B: line 0 stays open, no current flows, and the note still
    // names the pair.
    QVERIFY(prepare(Values()));
    QCOMPARE(m_bench.error(EriTask(3, pair(0, 9), Line, true)),
             QStringLiteral("Open circuit\nEriThread::makeVoltageIndex, resistance == inf, "
                            "resistance > Hardware::Transmitter::Limit::MaxResistance\nA - B: 0:0 - 0:9"));
    int configured = 0;
    for (const SimFrame& frame : m_bench.sim().received()) {
        const QByteArray data = frame.payload();
        if ((frame.frameId() == 2 || frame.frameId() == 3) && data.size() == 4
            && quint8(data.at(0)) == SimCodes::Command::SCfg) {
            QVERIFY2(data.at(2) != 0, "a relay on line 0");
            ++configured;
        }
    }
    // Lines 1 to 4: channels 0 and 2 with two electrodes each, channel 6 with two.
    QCOMPARE(configured, 6);
}

void EriTest::supplyCheck()
{
    QVERIFY(prepare(Values()));
    m_bench.sim().supplyManager().setExternalSupplyVoltage(10999);
    QCOMPARE(m_bench.error(eri()),
             QStringLiteral("Low external supply voltage\nEriThread::checkHead, extSupplyVoltage == 10999, "
                            "extSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage"));
    QCOMPARE(commands(SimCodes::Command::TAB), 0);
}

QTEST_GUILESS_MAIN(EriTest)
#include "tst_eri.moc"
