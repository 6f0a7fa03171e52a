// Identifier sets, conversions, validity rules with their bounds, acquisition time-outs and voltage indexes.

#include "ExactFloat.h"
#include "Race.h"

#include "hardware/Assistant.h"
#include "hardware/Hubs.h"
#include "hardware/Settings.h"

#include <QtTest>

#include <array>
#include <vector>

using Validate = bool (*)(quint8);
// Lets QTest::addColumn and QFETCH carry the function pointer, as validateKind() needs.
Q_DECLARE_METATYPE(Validate)

namespace {

// Both ends are included: range(4, 15) holds 12 identifiers. The counter is an int, so a last
// value of 255 would still end the loop.
QSet<quint8> range(int first, int last)
{
    QSet<quint8> set;
    for (int identifier = first; identifier <= last; ++identifier)
        set.insert(quint8(identifier));
    return set;
}

// The expected sets are written out here instead of being taken from Assistant, so a wrong set
// there cannot confirm itself. Receivers is the output-current receiver 4 plus the input-voltage
// receivers 5 to 15.
const QSet<quint8> MainUnit = range(0, 15);
const QSet<quint8> FurtherHub = {0, 2, 3, 239};
const QSet<quint8> Receivers = range(4, 15);
const QSet<quint8> InputVoltageReceivers = range(5, 15);
const QSet<quint8> OutputCurrentReceiver = {4};
const QSet<quint8> Switches = {2, 3};

// Every set function's answer, by address: the sets are handed out, never copied.
using Seen = std::array<const QSet<quint8>*, 6>;

// The order is relied on by concurrentFirstUse(), whose expected contents follow it entry by
// entry. Hub 1 stands for the further hubs.
Seen seen()
{
    return {&Assistant::hardwareIdentifiers(0), &Assistant::hardwareIdentifiers(1),
            &Assistant::receiversHardwareIdentifiers(), &Assistant::inputVoltageReceiversHardwareIdentifiers(),
            &Assistant::outputCurrentVoltageReceiversHardwareIdentifiers(), &Assistant::switchesHardwareIdentifiers()};
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and calls a _data slot just
// before the test it belongs to. Moving another test, or a call to Assistant, ahead of
// concurrentFirstUse() would therefore build the sets too early and leave that test nothing to
// race for.
class AssistantTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: no set exists before it.
    void concurrentFirstUse();
    void cleanup();
    void sets_data();
    void sets();
    void furtherHubsShareOneSet();
    void validateHardwareIdentifier_data();
    void validateHardwareIdentifier();
    void validateKind_data();
    void validateKind();
    void channel_data();
    void channel();
    void block_data();
    void block();
    void validateSwitchHardwareIdentifierRelay_data();
    void validateSwitchHardwareIdentifierRelay();
    void validateSwitchRelay_data();
    void validateSwitchRelay();
    void validateVoltageIndex_data();
    void validateVoltageIndex();
    void validateOutputCurrentVoltage_data();
    void validateOutputCurrentVoltage();
    void measurementPeriod_data();
    void measurementPeriod();
    void measurementTimeout_data();
    void measurementTimeout();
    void voltageIndexToVoltage_data();
    void voltageIndexToVoltage();
    void validateHub_data();
    void validateHub();
};

// Several threads ask for the sets at once while none exists yet. They must all get the same
// objects, and each must find them complete.
void AssistantTest::concurrentFirstUse()
{
    // Each thread writes only to the slot of its own index, so the two arrays need no lock.
    std::array<Seen, Race::Threads> seenByThread{};
    std::array<std::vector<QSet<quint8>>, Race::Threads> contents;
    QVERIFY(Race::run([&](int index) {
        seenByThread[index] = seen();
        // The contents are copied inside the thread, at the moment of first use. Reading them
        // after the race would miss a set that was handed out before it was filled.
        for (const QSet<quint8>* set : seenByThread[index])
            contents[index].push_back(*set);
    }));

    // Same order as the entries of seen(); a change to one needs the other changed too.
    const std::vector<QSet<quint8>> expected = {MainUnit, FurtherHub, Receivers, InputVoltageReceivers,
                                                OutputCurrentReceiver, Switches};
    for (int index = 0; index < Race::Threads; ++index) {
        // Compares addresses, not contents: a second object with equal elements would fail. The
        // fresh call to seen() also shows that later calls return the same objects.
        QVERIFY(seenByThread[index] == seen());
        QVERIFY(contents[index] == expected);
    }
}

// Qt Test calls this after each test function and after each data row. Settings and Hubs are
// process-wide, so without it a 60 Hz row or a two-hub row would carry over into the tests that
// follow.
void AssistantTest::cleanup()
{
    Settings::instance()->setSixtySamplesPerSecond(false);
    Hubs::instance()->setHubs(1);
}

void AssistantTest::sets_data()
{
    QTest::addColumn<QSet<quint8>>("set");
    QTest::addColumn<QSet<quint8>>("expected");
    QTest::newRow("hardwareIdentifiers(0)") << Assistant::hardwareIdentifiers(0) << MainUnit;
    QTest::newRow("hardwareIdentifiers(1)") << Assistant::hardwareIdentifiers(1) << FurtherHub;
    // Any hub other than 0 is a further hub; 200 and 255 show that the number is not checked
    // against the hubs in use.
    QTest::newRow("hardwareIdentifiers(200)") << Assistant::hardwareIdentifiers(200) << FurtherHub;
    QTest::newRow("hardwareIdentifiers(255)") << Assistant::hardwareIdentifiers(255) << FurtherHub;
    QTest::newRow("receivers") << Assistant::receiversHardwareIdentifiers() << Receivers;
    QTest::newRow("input voltage receivers") << Assistant::inputVoltageReceiversHardwareIdentifiers()
                                             << InputVoltageReceivers;
    QTest::newRow("output current receiver") << Assistant::outputCurrentVoltageReceiversHardwareIdentifiers()
                                             << OutputCurrentReceiver;
    QTest::newRow("switches") << Assistant::switchesHardwareIdentifiers() << Switches;
}

void AssistantTest::sets()
{
    QFETCH(QSet<quint8>, set);
    QFETCH(QSet<quint8>, expected);
    QCOMPARE(set, expected);
}

// sets() compares contents only, so sharing needs this test by address.
void AssistantTest::furtherHubsShareOneSet()
{
    QCOMPARE(&Assistant::hardwareIdentifiers(1), &Assistant::hardwareIdentifiers(200));
    QVERIFY(&Assistant::hardwareIdentifiers(0) != &Assistant::hardwareIdentifiers(1));
    // 239 is both the transmitter controller and the LH transceiver, and counted once.
    QCOMPARE(Assistant::hardwareIdentifiers(1).size(), 4);
}

void AssistantTest::validateHardwareIdentifier_data()
{
    QTest::addColumn<quint8>("hub");
    QTest::addColumn<QSet<quint8>>("valid");
    // The two kinds of hub differ both ways: 4 is valid on the main unit but not on hub 1, and 239
    // the other way round.
    QTest::newRow("main unit") << quint8(0) << MainUnit;
    QTest::newRow("hub 1") << quint8(1) << FurtherHub;
    QTest::newRow("hub 200") << quint8(200) << FurtherHub;
}

void AssistantTest::validateHardwareIdentifier()
{
    QFETCH(quint8, hub);
    QFETCH(QSet<quint8>, valid);
    // 239 on the main unit, the transmitter on a further hub, the controller board and the broadcast among them.
    for (int identifier = 0; identifier <= 255; ++identifier) {
        QVERIFY2(Assistant::validateHardwareIdentifier(hub, quint8(identifier)) == valid.contains(quint8(identifier)),
                 qPrintable(QStringLiteral("identifier %1").arg(identifier)));
    }
}

void AssistantTest::validateKind_data()
{
    QTest::addColumn<Validate>("validate");
    QTest::addColumn<QSet<quint8>>("valid");
    // The cast gives the value exactly the type of the column, the function pointer that the
    // metatype declaration registers.
    QTest::newRow("input voltage receiver") << Validate(Assistant::validateInputVoltageReceiverHardwareIdentifier)
                                            << InputVoltageReceivers;
    QTest::newRow("receiver") << Validate(Assistant::validateReceiverHardwareIdentifier) << Receivers;
    QTest::newRow("switch") << Validate(Assistant::validateSwitchHardwareIdentifier) << Switches;
}

void AssistantTest::validateKind()
{
    QFETCH(Validate, validate);
    QFETCH(QSet<quint8>, valid);
    for (int identifier = 0; identifier <= 255; ++identifier) {
        // Goes through all 256 identifiers, so wrongly accepted ones show up as well as wrongly
        // refused ones. The message names the identifier, which the row name cannot.
        QVERIFY2(validate(quint8(identifier)) == valid.contains(quint8(identifier)),
                 qPrintable(QStringLiteral("identifier %1").arg(identifier)));
    }
}

// The channel is the identifier less 5, so 10 gives 5. Identifiers 4 and 16 lie just outside the
// receivers on either side and give 255, which means no channel.
void AssistantTest::channel_data()
{
    QTest::addColumn<quint8>("hardwareIdentifier");
    QTest::addColumn<quint8>("channel");
    QTest::newRow("supply manager") << quint8(0) << quint8(255);
    QTest::newRow("output current receiver") << quint8(4) << quint8(255);
    QTest::newRow("first input voltage receiver") << quint8(5) << quint8(0);
    QTest::newRow("middle") << quint8(10) << quint8(5);
    QTest::newRow("last input voltage receiver") << quint8(15) << quint8(10);
    QTest::newRow("past the receivers") << quint8(16) << quint8(255);
    QTest::newRow("broadcast") << quint8(255) << quint8(255);
}

void AssistantTest::channel()
{
    QFETCH(quint8, hardwareIdentifier);
    QFETCH(quint8, channel);
    QCOMPARE(Assistant::inputVoltageReceiverHardwareIdentifierToChannel(hardwareIdentifier), channel);
}

// Switches 2 and 3 are blocks 0 and 1; their neighbours 1 and 4 give 255, meaning no block.
void AssistantTest::block_data()
{
    QTest::addColumn<quint8>("hardwareIdentifier");
    QTest::addColumn<quint8>("block");
    QTest::newRow("transmitter") << quint8(1) << quint8(255);
    QTest::newRow("switch 2") << quint8(2) << quint8(0);
    QTest::newRow("switch 3") << quint8(3) << quint8(1);
    QTest::newRow("output current receiver") << quint8(4) << quint8(255);
}

void AssistantTest::block()
{
    QFETCH(quint8, hardwareIdentifier);
    QFETCH(quint8, block);
    QCOMPARE(Assistant::switchHardwareIdentifierToBlock(hardwareIdentifier), block);
}

// A relay is valid only together with the switch that carries it: 0 to 24 on switch 2 and 25 to 49
// on switch 3. The rows sit on both sides of each bound, so relay 24 passes with switch 2 and
// fails with switch 3.
void AssistantTest::validateSwitchHardwareIdentifierRelay_data()
{
    QTest::addColumn<quint8>("hardwareIdentifier");
    QTest::addColumn<quint8>("relay");
    QTest::addColumn<bool>("valid");
    QTest::newRow("(2, 0)") << quint8(2) << quint8(0) << true;
    QTest::newRow("(2, 24)") << quint8(2) << quint8(24) << true;
    QTest::newRow("(2, 25)") << quint8(2) << quint8(25) << false;
    QTest::newRow("(3, 24)") << quint8(3) << quint8(24) << false;
    QTest::newRow("(3, 25)") << quint8(3) << quint8(25) << true;
    QTest::newRow("(3, 49)") << quint8(3) << quint8(49) << true;
    QTest::newRow("(3, 50)") << quint8(3) << quint8(50) << false;
    QTest::newRow("(4, 0)") << quint8(4) << quint8(0) << false;
    // Relay 30 exists, but identifier 1 is no switch, so the pair is refused.
    QTest::newRow("(1, 30)") << quint8(1) << quint8(30) << false;
}

void AssistantTest::validateSwitchHardwareIdentifierRelay()
{
    QFETCH(quint8, hardwareIdentifier);
    QFETCH(quint8, relay);
    QFETCH(bool, valid);
    QCOMPARE(Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay), valid);
}

// Checks the relay number alone, whichever switch carries it: 50 relays, numbered from 0.
void AssistantTest::validateSwitchRelay_data()
{
    QTest::addColumn<quint8>("relay");
    QTest::addColumn<bool>("valid");
    QTest::newRow("0") << quint8(0) << true;
    QTest::newRow("49") << quint8(49) << true;
    QTest::newRow("50") << quint8(50) << false;
    QTest::newRow("255") << quint8(255) << false;
}

void AssistantTest::validateSwitchRelay()
{
    QFETCH(quint8, relay);
    QFETCH(bool, valid);
    QCOMPARE(Assistant::validateSwitchRelay(relay), valid);
}

// The highest valid index is 2047, the one that voltageIndexToVoltage_data() maps to 500000.
void AssistantTest::validateVoltageIndex_data()
{
    QTest::addColumn<quint16>("voltageIndex");
    QTest::addColumn<bool>("valid");
    QTest::newRow("0") << quint16(0) << true;
    QTest::newRow("2047") << quint16(2047) << true;
    QTest::newRow("2048") << quint16(2048) << false;
    QTest::newRow("65535") << quint16(65535) << false;
}

void AssistantTest::validateVoltageIndex()
{
    QFETCH(quint16, voltageIndex);
    QFETCH(bool, valid);
    QCOMPARE(Assistant::validateVoltageIndex(voltageIndex), valid);
}

// True means that a current or a voltage is present, not that the values are acceptable. Either
// one is enough, its sign does not matter, and a value exactly at its bound, 5 or 5000, still
// counts as absent.
void AssistantTest::validateOutputCurrentVoltage_data()
{
    QTest::addColumn<float>("current");
    QTest::addColumn<float>("voltage");
    QTest::addColumn<bool>("present");
    QTest::newRow("both at their bounds") << 5.0f << 5000.0f << false;
    QTest::newRow("both at their negative bounds") << -5.0f << -5000.0f << false;
    QTest::newRow("nothing") << 0.0f << 0.0f << false;
    QTest::newRow("negative current") << -5.1f << 0.0f << true;
    QTest::newRow("negative voltage") << 0.0f << -5000.5f << true;
    QTest::newRow("current alone") << 5.001f << 0.0f << true;
    // Floats near 5000 are about 0.0005 apart, so 5000.001f is still distinct from the bound and
    // has to count as present.
    QTest::newRow("voltage alone") << 0.0f << 5000.001f << true;
}

void AssistantTest::validateOutputCurrentVoltage()
{
    QFETCH(float, current);
    QFETCH(float, voltage);
    QFETCH(bool, present);
    QCOMPARE(Assistant::validateOutputCurrentVoltage(current, voltage), present);
}

void AssistantTest::measurementPeriod_data()
{
    QTest::addColumn<bool>("sixtySamplesPerSecond");
    QTest::addColumn<float>("period");
    QTest::newRow("50 Hz") << false << 20.0f;
    // This is the float nearest to 16.667, not to 1000 / 60, which would be about 16.66667.
    QTest::newRow("60 Hz") << true << 16.66699981689453f;
}

void AssistantTest::measurementPeriod()
{
    QFETCH(bool, sixtySamplesPerSecond);
    QFETCH(float, period);
    // measurementPeriod() takes no argument, so the setting has to be in place before the call.
    Settings::instance()->setSixtySamplesPerSecond(sixtySamplesPerSecond);
    COMPARE_FLOAT(Assistant::measurementPeriod(), period);
}

// The time-out is the number of samples times the period, plus 15 ms, with the fraction cut off.
// One sample at 16.667 ms makes 31.667 and gives 31; 500 samples make 8348.5 and give 8348. No
// samples leave the bare 15 ms at either rate.
void AssistantTest::measurementTimeout_data()
{
    QTest::addColumn<bool>("sixtySamplesPerSecond");
    QTest::addColumn<quint16>("samples");
    QTest::addColumn<quint16>("timeout");
    QTest::newRow("0 samples at 20 ms") << false << quint16(0) << quint16(15);
    QTest::newRow("0 samples at 16.667 ms") << true << quint16(0) << quint16(15);
    QTest::newRow("1 sample at 20 ms") << false << quint16(1) << quint16(35);
    QTest::newRow("1 sample at 16.667 ms") << true << quint16(1) << quint16(31);
    QTest::newRow("500 samples at 20 ms") << false << quint16(500) << quint16(10015);
    QTest::newRow("500 samples at 16.667 ms") << true << quint16(500) << quint16(8348);
}

void AssistantTest::measurementTimeout()
{
    QFETCH(bool, sixtySamplesPerSecond);
    QFETCH(quint16, samples);
    QFETCH(quint16, timeout);
    Settings::instance()->setSixtySamplesPerSecond(sixtySamplesPerSecond);
    QCOMPARE(Assistant::measurementTimeout(samples), timeout);
}

// The scale is linear from 0 to 500000 over 2047 steps, about 244.26 a step: index 102 gives 102 *
// 244.26, or about 24914.5, and index 51 half of that.
void AssistantTest::voltageIndexToVoltage_data()
{
    QTest::addColumn<quint16>("voltageIndex");
    QTest::addColumn<float>("voltage");
    QTest::newRow("0") << quint16(0) << 0.0f;
    QTest::newRow("51") << quint16(51) << 12457.25390625f;
    QTest::newRow("102") << quint16(102) << 24914.508f;
    QTest::newRow("2047") << quint16(2047) << 500000.0f;
}

void AssistantTest::voltageIndexToVoltage()
{
    QFETCH(quint16, voltageIndex);
    QFETCH(float, voltage);
    COMPARE_FLOAT(Assistant::voltageIndexToVoltage(voltageIndex), voltage);
}

// A hub is valid when its number is below the count: with two hubs, 0 and 1 pass and 2 does not.
void AssistantTest::validateHub_data()
{
    QTest::addColumn<quint8>("hubs");
    QTest::addColumn<quint8>("hub");
    QTest::addColumn<bool>("valid");
    QTest::newRow("one hub, hub 0") << quint8(1) << quint8(0) << true;
    QTest::newRow("one hub, hub 1") << quint8(1) << quint8(1) << false;
    QTest::newRow("plus task, hub 1") << quint8(2) << quint8(1) << true;
    QTest::newRow("plus task, hub 2") << quint8(2) << quint8(2) << false;
}

void AssistantTest::validateHub()
{
    QFETCH(quint8, hubs);
    QFETCH(quint8, hub);
    QFETCH(bool, valid);
    // validateHub() is given only the hub number, so the count must be set first; cleanup() puts
    // it back to 1 after the row.
    Hubs::instance()->setHubs(hubs);
    QCOMPARE(Assistant::validateHub(hub), valid);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(AssistantTest)
#include "AssistantTest.moc"
