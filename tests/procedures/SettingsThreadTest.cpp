// The settings worker in this process, without a bus: a passing task stores all twelve values exactly,
// a refused one stores none of them.

#include "TaskSamples.h"
#include "WorkerRun.h"

#include "hardware/Settings.h"
#include "procedures/SettingsThread.h"
#include "records/Report.h"

#include <QtTest>

#include <cstring>
#include <limits>

namespace {

using TaskSamples::Values;

// Every value differs from the defaults and from the other set.
constexpr Values First{2.5f, 1.5e8f, 9, 4, 250000.5f, 25, 0, 45, 500, 1, true, false};
// Passes validation as it stands, so a row that changes one field is refused for that field alone.
// Its numbers all differ from those of First, so a partly stored task would show.
constexpr Values Second{0.75f, 3.0e7f, 253, 253, 1.25f, 60000, 500, 40, 1, 500, false, false};

// Reads the shared settings back into the form the tasks are built from. The values are matched to
// the fields by position, so the order must follow Values; two swapped numbers could still
// compile.
Values stored()
{
    const Settings* s = Settings::instance();
    return Values{s->coefficientOfVariation(), s->maximumOutputPower(), s->maximumStackings(), s->minimumStackings(),
                  s->outputVoltage(), s->pauseDelay(), s->pauseSamples(), s->pulseDelay(), s->pulseSamples(),
                  s->selfPotentialSamples(), s->sixtySamplesPerSecond(), s->tempest()};
}

// Compared bit by bit, so that a stored NaN could not pass as equal to anything.
bool same(const Values& a, const Values& b)
{
    // Copies the bytes because reading a float through an integer pointer is undefined in C++.
    // Comparing the words also tells 0.0 from -0.0, which == would not.
    auto bits = [](float value) {
        quint32 word;
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    return bits(a.coefficientOfVariation) == bits(b.coefficientOfVariation)
           && bits(a.maximumOutputPower) == bits(b.maximumOutputPower) && a.maximumStackings == b.maximumStackings
           && a.minimumStackings == b.minimumStackings && bits(a.outputVoltage) == bits(b.outputVoltage)
           && a.pauseDelay == b.pauseDelay && a.pauseSamples == b.pauseSamples && a.pulseDelay == b.pulseDelay
           && a.pulseSamples == b.pulseSamples && a.selfPotentialSamples == b.selfPotentialSamples
           && a.sixtySamplesPerSecond == b.sixtySamplesPerSecond && a.tempest == b.tempest;
}

// Runs one task to its end with a worker that lives only for this call. The result of finish is
// dropped because the tests judge the outcome by its error, its reported flag and its identifier.
WorkerRun run(const SettingsTask& settingsTask)
{
    WorkerRun outcome;
    SettingsThread worker(settingsTask, nullptr);
    (void)outcome.finish(worker);
    return outcome;
}

} // namespace

class SettingsThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void storesEveryValue();
    void refusedTaskStoresNothing_data();
    void refusedTaskStoresNothing();
};

void SettingsThreadTest::storesEveryValue()
{
    // The second pass starts from the values of the first, so a number that the worker failed to
    // store would still hold its First value and break the comparison.
    for (const Values& values : {First, Second}) {
        const WorkerRun outcome = run(TaskSamples::settingsTask(77, values));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(outcome.reported);
        QCOMPARE(outcome.identifier, 77u);
        QVERIFY(same(stored(), values));
    }
}

void SettingsThreadTest::refusedTaskStoresNothing_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("diagnostic");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With only tempest changed, every other value is valid and validation gets as far as the rule
    // on tempest.
    Values last = Second;
    last.tempest = true;
    QTest::newRow("last rule") << last
                               << "SettingsThread::validateTask, "
                                  "tempest && !Hardware::TransmitterController::Property::Available";
    Values samples = Second;
    // Zero is just outside the range; First shows that 1 is accepted.
    samples.selfPotentialSamples = 0;
    QTest::newRow("sample count") << samples
                                  << "SettingsThread::validateTask, selfPotentialSamples == 0, 0 == "
                                     "selfPotentialSamples || selfPotentialSamples > "
                                     "Hardware::Receiver::Property::MaxSamples";
    // Both comparisons quoted in the diagnostic are false for NaN, so this row demands a refusal
    // that plain comparisons would not give.
    Values voltage = Second;
    voltage.outputVoltage = nan;
    QTest::newRow("NaN voltage") << voltage
                                 << "SettingsThread::validateTask, outputVoltage == nan, outputVoltage <= 0.0f || "
                                    "outputVoltage > Hardware::Transmitter::Limit::MaxVoltage";
}

void SettingsThreadTest::refusedTaskStoresNothing()
{
    QFETCH(Values, values);
    QFETCH(QString, diagnostic);

    // Puts known values into the shared settings first. Without this the final check would depend
    // on whichever test ran before.
    QVERIFY(run(TaskSamples::settingsTask(1, First)).reported);
    const WorkerRun outcome = run(TaskSamples::settingsTask(2, values));
    QVERIFY(!outcome.reported);
    QCOMPARE(outcome.error, QStringLiteral("Invalid task\n") + diagnostic);
    // All fields must still be those of First, including the ones that were valid in the refused
    // task.
    QVERIFY(same(stored(), First));
}

QTEST_GUILESS_MAIN(SettingsThreadTest)
#include "SettingsThreadTest.moc"
