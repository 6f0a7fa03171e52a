// The settings task through the real server: every rule with its exact text, the order of the rules, the
// bounds that pass, and the tool board that refuses every settings task.

#include "ProcedureBench.h"

#include "records/ErrorReport.h"
#include "records/SettingsReport.h"
#include "records/SettingsTask.h"

#include <QTest>

#include <limits>

namespace {

struct Values
{
    float coefficientOfVariation = 0.1f;
    float maximumOutputPower = 2.0e8f;
    quint8 maximumStackings = 5;
    quint8 minimumStackings = 3;
    float outputVoltage = 100.0f;
    quint16 pauseDelay = 20;
    quint16 pauseSamples = 1;
    quint16 pulseDelay = 40;
    quint16 pulseSamples = 8;
    quint16 selfPotentialSamples = 5;
    bool sixtySamplesPerSecond = false;
    bool tempest = false;
};

SettingsTask task(quint32 identifier, const Values& v)
{
    return SettingsTask(identifier, v.coefficientOfVariation, v.maximumOutputPower, v.maximumStackings,
                        v.minimumStackings, v.outputVoltage, v.pauseDelay, v.pauseSamples, v.pulseDelay,
                        v.pulseSamples, v.selfPotentialSamples, v.sixtySamplesPerSecond, v.tempest);
}

template <typename Change>
Values with(Change change)
{
    Values values;
    change(values);
    return values;
}

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Infinity = std::numeric_limits<float>::infinity();

const QString Refused = QStringLiteral("Invalid task\nSettingsThread::validateTask, ");

} // namespace

Q_DECLARE_METATYPE(Values)

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void rules_data();
    void rules();
    void toolBoardRefusesEveryTask();

private:
    ProcedureBench m_bench;
};

void SettingsTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

void SettingsTest::cleanup()
{
    m_bench.reset();
}

void SettingsTest::rules_data()
{
    QTest::addColumn<Values>("values");
    // Empty: the task passes.
    QTest::addColumn<QString>("diagnostic");

    QTest::newRow("defaults") << Values() << QString();
    QTest::newRow("largest that pass") << with([](Values& v) {
        v.maximumOutputPower = 2.0e8f;
        v.maximumStackings = 253;
        v.minimumStackings = 253;
        v.outputVoltage = 500000.0f;
        v.pauseDelay = 65535;
        v.pauseSamples = 500;
        v.pulseDelay = 65535;
        v.pulseSamples = 500;
        v.selfPotentialSamples = 500;
        v.sixtySamplesPerSecond = true;
    }) << QString();
    QTest::newRow("smallest that pass") << with([](Values& v) {
        v.coefficientOfVariation = 1e-30f;
        v.maximumOutputPower = 1e-30f;
        v.maximumStackings = 1;
        v.minimumStackings = 1;
        v.outputVoltage = 1e-30f;
        v.pauseDelay = 20;
        v.pauseSamples = 0;
        v.pulseDelay = 40;
        v.pulseSamples = 1;
        v.selfPotentialSamples = 1;
    }) << QString();
    QTest::newRow("coefficient zero") << with([](Values& v) { v.coefficientOfVariation = 0.0f; })
                                      << "coefficientOfVariation == 0, coefficientOfVariation <= 0.0f";
    QTest::newRow("coefficient negative") << with([](Values& v) { v.coefficientOfVariation = -0.25f; })
                                          << "coefficientOfVariation == -0.25, coefficientOfVariation <= 0.0f";
    QTest::newRow("coefficient NaN") << with([](Values& v) { v.coefficientOfVariation = NaN; })
                                     << "coefficientOfVariation == nan, coefficientOfVariation <= 0.0f";
    QTest::newRow("power zero") << with([](Values& v) { v.maximumOutputPower = 0.0f; })
                                << "maximumOutputPower == 0, maximumOutputPower <= 0.0f || maximumOutputPower > "
                                   "Hardware::Transmitter::Limit::MaxPower";
    // The next float above 2e8 prints as 2e+08 with six digits.
    QTest::newRow("power above") << with([](Values& v) { v.maximumOutputPower = 200000016.0f; })
                                 << "maximumOutputPower == 2e+08, maximumOutputPower <= 0.0f || maximumOutputPower > "
                                    "Hardware::Transmitter::Limit::MaxPower";
    QTest::newRow("power NaN") << with([](Values& v) { v.maximumOutputPower = NaN; })
                               << "maximumOutputPower == nan, maximumOutputPower <= 0.0f || maximumOutputPower > "
                                  "Hardware::Transmitter::Limit::MaxPower";
    QTest::newRow("maximum stackings zero") << with([](Values& v) { v.maximumStackings = 0; })
                                            << "0 == maximumStackings";
    // A zero maximum is refused before the two counts are compared.
    QTest::newRow("maximum zero before order") << with([](Values& v) {
        v.minimumStackings = 3;
        v.maximumStackings = 0;
    }) << "0 == maximumStackings";
    QTest::newRow("maximum stackings 254") << with([](Values& v) { v.maximumStackings = 254; })
                                           << "maximumStackings == 254, maximumStackings > MaxStackings";
    QTest::newRow("maximum stackings 255") << with([](Values& v) { v.maximumStackings = 255; })
                                           << "maximumStackings == 255, maximumStackings > MaxStackings";
    QTest::newRow("minimum stackings zero") << with([](Values& v) { v.minimumStackings = 0; })
                                            << "0 == minimumStackings";
    QTest::newRow("minimum above maximum") << with([](Values& v) {
        v.minimumStackings = 6;
        v.maximumStackings = 5;
    }) << "minimumStackings == 6, maximumStackings == 5, minimumStackings > maximumStackings";
    QTest::newRow("voltage zero") << with([](Values& v) { v.outputVoltage = 0.0f; })
                                  << "outputVoltage == 0, outputVoltage <= 0.0f || outputVoltage > "
                                     "Hardware::Transmitter::Limit::MaxVoltage";
    QTest::newRow("voltage above") << with([](Values& v) { v.outputVoltage = 500001.0f; })
                                   << "outputVoltage == 500001, outputVoltage <= 0.0f || outputVoltage > "
                                      "Hardware::Transmitter::Limit::MaxVoltage";
    QTest::newRow("voltage infinite") << with([](Values& v) { v.outputVoltage = Infinity; })
                                      << "outputVoltage == inf, outputVoltage <= 0.0f || outputVoltage > "
                                         "Hardware::Transmitter::Limit::MaxVoltage";
    QTest::newRow("voltage NaN") << with([](Values& v) { v.outputVoltage = NaN; })
                                 << "outputVoltage == nan, outputVoltage <= 0.0f || outputVoltage > "
                                    "Hardware::Transmitter::Limit::MaxVoltage";
    QTest::newRow("pause delay 19") << with([](Values& v) { v.pauseDelay = 19; })
                                    << "pauseDelay == 19, pauseDelay < Hardware::Transmitter::Property::MinPause";
    QTest::newRow("pause samples 501") << with([](Values& v) { v.pauseSamples = 501; })
                                       << "pauseSamples == 501, pauseSamples > Hardware::Receiver::Property::MaxSamples";
    QTest::newRow("pulse delay 39") << with([](Values& v) { v.pulseDelay = 39; })
                                    << "pulseDelay == 39, pulseDelay < Hardware::Transmitter::Property::StartTime";
    QTest::newRow("pulse samples 0") << with([](Values& v) { v.pulseSamples = 0; })
                                     << "pulseSamples == 0, 0 == pulseSamples || pulseSamples > "
                                        "Hardware::Receiver::Property::MaxSamples";
    QTest::newRow("pulse samples 501") << with([](Values& v) { v.pulseSamples = 501; })
                                       << "pulseSamples == 501, 0 == pulseSamples || pulseSamples > "
                                          "Hardware::Receiver::Property::MaxSamples";
    QTest::newRow("self-potential samples 0") << with([](Values& v) { v.selfPotentialSamples = 0; })
                                              << "selfPotentialSamples == 0, 0 == selfPotentialSamples || "
                                                 "selfPotentialSamples > Hardware::Receiver::Property::MaxSamples";
    QTest::newRow("self-potential samples 501") << with([](Values& v) { v.selfPotentialSamples = 501; })
                                                << "selfPotentialSamples == 501, 0 == selfPotentialSamples || "
                                                   "selfPotentialSamples > Hardware::Receiver::Property::MaxSamples";
    QTest::newRow("external transmitter") << with([](Values& v) { v.tempest = true; })
                                          << "tempest && !Hardware::TransmitterController::Property::Available";
    QTest::newRow("first rule that fails") << with([](Values& v) {
        v.maximumOutputPower = -1.0f;
        v.minimumStackings = 0;
        v.pulseSamples = 0;
        v.tempest = true;
    }) << "maximumOutputPower == -1, maximumOutputPower <= 0.0f || maximumOutputPower > "
          "Hardware::Transmitter::Limit::MaxPower";
}

void SettingsTest::rules()
{
    QFETCH(Values, values);
    QFETCH(QString, diagnostic);

    QVERIFY(m_bench.startServer());
    const std::unique_ptr<Report> report = m_bench.answer(task(4242, values));
    QVERIFY(report != nullptr);
    QCOMPARE(report->identifier(), 4242u);
    if (diagnostic.isEmpty()) {
        QVERIFY2(reportAs<SettingsReport>(report) != nullptr, qPrintable(m_bench.error(task(1, values))));
        QCOMPARE(report->records(), QStringList());
    } else {
        const auto* error = reportAs<ErrorReport>(report);
        QVERIFY(error != nullptr);
        QCOMPARE(error->errorString(), Refused + diagnostic);
    }
}

void SettingsTest::toolBoardRefusesEveryTask()
{
    QVERIFY(m_bench.startServer(true));
    QCOMPARE(m_bench.error(task(1, Values())), Refused + QStringLiteral("ToolBoard::on()"));
    // Before any value is looked at.
    QCOMPARE(m_bench.error(task(2, with([](Values& v) { v.coefficientOfVariation = NaN; }))),
             Refused + QStringLiteral("ToolBoard::on()"));
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
