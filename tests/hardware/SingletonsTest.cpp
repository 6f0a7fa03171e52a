// The shared instrument state: defaults of a fresh process, the accessors' edge cases and creation from
// several threads at once.

#include "hardware/Factors.h"
#include "hardware/Hubs.h"
#include "hardware/NoteBook.h"
#include "hardware/Sensors.h"
#include "hardware/Settings.h"
#include "hardware/ShortCircuit.h"
#include "hardware/Support.h"

#include <QtTest>

#include <array>
#include <memory>
#include <vector>

namespace {

using Instances = std::array<const void*, 7>;

// The pointers are kept as const void* so that seven unrelated classes fit one array and two
// snapshots compare with a single ==. The fixed order matters: an element is only ever compared
// with the address of the same class.
Instances instances()
{
    return {Settings::instance(), Hubs::instance(), Factors::instance(), Sensors::instance(),
            ShortCircuit::instance(), Support::instance(), NoteBook::instance()};
}

// Runs body on several threads released at the same moment, and waits for all of them.
template <typename Body>
void together(int threads, Body body)
{
    // Starts at 0, which holds the threads back until the store of 1 below.
    QAtomicInt go;
    std::vector<std::unique_ptr<QThread>> running;
    for (int index = 0; index < threads; ++index) {
        // The index is captured by value because the loop goes on changing it while earlier
        // threads already run. The body is copied too, but the references inside it still point at
        // the caller's variables, so the threads share those.
        running.emplace_back(QThread::create([&go, body, index] {
            // The acquire load pairs with the release store below. Yielding keeps the waiting
            // threads from starving the ones still being started when there are fewer cores than
            // threads.
            while (go.loadAcquire() == 0)
                QThread::yieldCurrentThread();
            body(index);
        }));
        running.back()->start();
    }
    // Opened only once the last thread has been started. Without the gate, the first thread could
    // finish its body before the last one exists, and nothing would overlap.
    go.storeRelease(1);
    // The wait also orders memory: what a finished thread wrote can be read by the caller without
    // a lock.
    for (auto& thread : running)
        QVERIFY(thread->wait(10000));
}

} // namespace

class SingletonsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: no singleton exists before it.
    void concurrentFirstUse();
    void defaults();
    void settingsKeepEachValue();
    void hubsExtended_data();
    void hubsExtended();
    void factors();
    void sensors();
    void flagsAndNote();
    void noteReadWhileWritten();
};

void SingletonsTest::concurrentFirstUse()
{
    constexpr int Threads = 8;
    // Each thread writes only the element of its own index, so no lock is needed. The elements
    // start as null pointers, so one that was not filled could not equal the expected addresses.
    std::array<Instances, Threads> seen{};
    together(Threads, [&seen](int index) { seen[index] = instances(); });
    // Taken after the threads have run. Asking earlier would create the objects on the main thread
    // and leave no first use to race for.
    const Instances expected = instances();
    for (const Instances& instancesOfThread : seen)
        QVERIFY(instancesOfThread == expected);
}

// Relies on the declaration order, in which Qt Test runs the slots: the later ones change these
// same process-wide objects, while concurrentFirstUse() only fetches them.
void SingletonsTest::defaults()
{
    const Settings* settings = Settings::instance();
    QCOMPARE(settings->coefficientOfVariation(), 0.1f);
    QCOMPARE(settings->maximumOutputPower(), 2.0e8f);
    QCOMPARE(settings->maximumStackings(), quint8(5));
    QCOMPARE(settings->minimumStackings(), quint8(3));
    QCOMPARE(settings->outputVoltage(), 100.0f);
    QCOMPARE(settings->pauseDelay(), quint16(20));
    QCOMPARE(settings->pauseSamples(), quint16(1));
    QCOMPARE(settings->pulseDelay(), quint16(40));
    QCOMPARE(settings->pulseSamples(), quint16(8));
    QCOMPARE(settings->selfPotentialSamples(), quint16(5));
    QCOMPARE(settings->sixtySamplesPerSecond(), false);
    QCOMPARE(settings->tempest(), false);

    QCOMPARE(Hubs::instance()->hubs(), quint8(1));
    QCOMPARE(Hubs::instance()->extended(), false);
    // The counter is an int because a quint8 would wrap from 255 to 0 and the loop would not end.
    for (int hardwareIdentifier = 0; hardwareIdentifier <= 255; ++hardwareIdentifier) {
        float factor = 0.0f;
        QVERIFY(!Factors::instance()->hardwareIdentifierFactor(quint8(hardwareIdentifier), factor));
    }
    QVERIFY(Sensors::instance()->hubsSensorsData().isEmpty());
    // This flag starts as true, unlike the other boolean defaults checked here.
    QCOMPARE(ShortCircuit::instance()->shortCircuit(), true);
    QCOMPARE(Support::instance()->ROff(), false);
    QVERIFY(NoteBook::instance()->note().isEmpty());
}

void SingletonsTest::settingsKeepEachValue()
{
    // Distinct values everywhere, so that two settings sharing storage would show.
    Settings* settings = Settings::instance();
    // All setters run before the first value is read back. Checking each value right after its
    // setter would miss a later setter that overwrites it. The values also differ from those in
    // defaults(), so a setter without effect fails as well.
    settings->setCoefficientOfVariation(0.25f);
    settings->setMaximumOutputPower(1.5e8f);
    settings->setMaximumStackings(9);
    settings->setMinimumStackings(2);
    // Beyond the 16-bit range, so the voltage could not pass through a quint16 unnoticed.
    settings->setOutputVoltage(250000.0f);
    settings->setPauseDelay(21);
    // Zero is kept as it is and not raised to the default of 1.
    settings->setPauseSamples(0);
    settings->setPulseDelay(41);
    settings->setPulseSamples(12);
    settings->setSelfPotentialSamples(7);
    settings->setSixtySamplesPerSecond(true);
    settings->setTempest(true);

    QCOMPARE(settings->coefficientOfVariation(), 0.25f);
    QCOMPARE(settings->maximumOutputPower(), 1.5e8f);
    QCOMPARE(settings->maximumStackings(), quint8(9));
    QCOMPARE(settings->minimumStackings(), quint8(2));
    QCOMPARE(settings->outputVoltage(), 250000.0f);
    QCOMPARE(settings->pauseDelay(), quint16(21));
    QCOMPARE(settings->pauseSamples(), quint16(0));
    QCOMPARE(settings->pulseDelay(), quint16(41));
    QCOMPARE(settings->pulseSamples(), quint16(12));
    QCOMPARE(settings->selfPotentialSamples(), quint16(7));
    QCOMPARE(settings->sixtySamplesPerSecond(), true);
    QCOMPARE(settings->tempest(), true);
}

void SingletonsTest::hubsExtended_data()
{
    QTest::addColumn<quint8>("hubs");
    QTest::addColumn<bool>("extended");
    // Zero counts as extended: the rows describe "other than one hub", not "more than one hub".
    QTest::newRow("0") << quint8(0) << true;
    QTest::newRow("1") << quint8(1) << false;
    QTest::newRow("2") << quint8(2) << true;
}

void SingletonsTest::hubsExtended()
{
    QFETCH(quint8, hubs);
    QFETCH(bool, extended);
    Hubs::instance()->setHubs(hubs);
    QCOMPARE(Hubs::instance()->hubs(), hubs);
    QCOMPARE(Hubs::instance()->extended(), extended);
    // Puts back the default of one hub, so that the state does not leak into later slots.
    Hubs::instance()->setHubs(1);
}

void SingletonsTest::factors()
{
    Factors* factors = Factors::instance();
    factors->clearHardwareIdentifiersFactors();
    // A value that no factor below uses, so that a failed lookup which writes to its output, even
    // a zero, would show.
    float factor = 7.5f;
    QVERIFY(!factors->hardwareIdentifierFactor(5, factor));
    QCOMPARE(factor, 7.5f);

    factors->addHardwareIdentifierFactor(5, 0.001f);
    // The second value for an identifier replaces the first: the lookup of 5 gives 0.002, not
    // 0.001 and not a failure.
    factors->addHardwareIdentifierFactor(5, 0.002f);
    factors->addHardwareIdentifierFactor(4, 0.5f);
    QVERIFY(factors->hardwareIdentifierFactor(5, factor));
    QCOMPARE(factor, 0.002f);
    QVERIFY(factors->hardwareIdentifierFactor(4, factor));
    QCOMPARE(factor, 0.5f);
    // Identifier 6 was not added, so the output still holds the 0.5 of the lookup before.
    QVERIFY(!factors->hardwareIdentifierFactor(6, factor));
    QCOMPARE(factor, 0.5f);

    factors->clearHardwareIdentifiersFactors();
    QVERIFY(!factors->hardwareIdentifierFactor(5, factor));
    QVERIFY(!factors->hardwareIdentifierFactor(4, factor));
}

void SingletonsTest::sensors()
{
    Sensors* sensors = Sensors::instance();
    // Resetting a hub that has no readings is harmless and must not create an entry for it.
    sensors->reset(7);
    QVERIFY(sensors->hubsSensorsData().isEmpty());

    // The first reading of a hub creates its entry. The set returned by sensors() tells which
    // readings have arrived: here only 2, the circuit breaker. The voltages read 0.0 without being
    // in the set, so a zero alone does not tell a measured value from an absent one.
    sensors->setCircuitBreaker(1, true);
    QMap<quint8, SensorsData> readings = sensors->hubsSensorsData();
    QCOMPARE(readings.keys(), QList<quint8>{1});
    QCOMPARE(readings.value(1).sensors(), QSet<quint8>{2});
    QCOMPARE(readings.value(1).circuitBreaker(), true);
    QCOMPARE(readings.value(1).externalSupplyVoltage(), 0.0f);
    QCOMPARE(readings.value(1).internalSupplyVoltage(), 0.0f);

    sensors->setExternalSupplyVoltage(1, 12000.0f);
    sensors->setInternalSupplyVoltage(1, 11500.0f);
    sensors->setBatteryCharge(1, true);
    // Hub 0 comes after hub 1, yet the keys below read 0, 1 because a QMap is sorted by key. With
    // this single reading its set is {0}, which makes 0 the number of the external supply voltage.
    sensors->setExternalSupplyVoltage(0, 12500.0f);
    readings = sensors->hubsSensorsData();
    QCOMPARE(readings.keys(), (QList<quint8>{0, 1}));
    QCOMPARE(readings.value(1).sensors(), (QSet<quint8>{0, 1, 2, 3}));
    QCOMPARE(readings.value(1).externalSupplyVoltage(), 12000.0f);
    QCOMPARE(readings.value(1).internalSupplyVoltage(), 11500.0f);
    QCOMPARE(readings.value(1).circuitBreaker(), true);
    QCOMPARE(readings.value(1).batteryCharge(), true);
    QCOMPARE(readings.value(0).sensors(), QSet<quint8>{0});

    // Removes the whole entry of one hub and leaves the other alone.
    sensors->reset(1);
    QCOMPARE(sensors->hubsSensorsData().keys(), QList<quint8>{0});
    QCOMPARE(readings.value(1).sensors().size(), 4); // the copy taken before is the caller's own
    sensors->reset(0);
    QVERIFY(sensors->hubsSensorsData().isEmpty());
}

void SingletonsTest::flagsAndNote()
{
    // Set to false first because true is the default: the first check then proves a change, and
    // the second call restores the initial state.
    ShortCircuit::instance()->setShortCircuit(false);
    QCOMPARE(ShortCircuit::instance()->shortCircuit(), false);
    ShortCircuit::instance()->setShortCircuit(true);
    QCOMPARE(ShortCircuit::instance()->shortCircuit(), true);

    Support::instance()->setROff(true);
    QCOMPARE(Support::instance()->ROff(), true);
    Support::instance()->setROff(false);

    NoteBook::instance()->setNote(QStringLiteral("A - B: 1:3 - 1:4"));
    QCOMPARE(NoteBook::instance()->note(), QStringLiteral("A - B: 1:3 - 1:4"));
    NoteBook::instance()->clear();
    QVERIFY(NoteBook::instance()->note().isEmpty());
}

void SingletonsTest::noteReadWhileWritten()
{
    // The two texts differ in length as well as in content, 50 times 16 against 50 times 18
    // characters, so the length of one combined with characters of the other equals neither.
    const QString first = QStringLiteral("A - B: 1:1 - 1:2").repeated(50);
    const QString second = QStringLiteral("A - B: 1:48 - 1:49").repeated(50);
    // A plain bool is enough: only the reading thread sets it, and it is checked after that thread
    // has been waited for.
    bool torn = false;
    // Index 0 writes, alternating between the two texts, while index 1 reads and compares.
    together(2, [&](int index) {
        for (int round = 0; round < 20000; ++round) {
            if (index == 0) {
                NoteBook::instance()->setNote(round % 2 == 0 ? first : second);
            } else {
                const QString note = NoteBook::instance()->note();
                // An empty note is allowed because flagsAndNote() left it cleared and the reader
                // may come before the first write.
                if (!note.isEmpty() && note != first && note != second)
                    torn = true;
            }
        }
    });
    QVERIFY(!torn);
    NoteBook::instance()->clear();
}

QTEST_GUILESS_MAIN(SingletonsTest)
#include "SingletonsTest.moc"
