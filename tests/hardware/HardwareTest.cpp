// The Kestrel model's constants, the other models' names, module names and the user error texts.

#include "hardware/BuzzardHardware.h"
#include "hardware/CondorHardware.h"
#include "hardware/GoshawkHardware.h"
#include "hardware/Hardware.h"
#include "hardware/HarrierHardware.h"
#include "hardware/MerlinHardware.h"
#include "hardware/OspreyHardware.h"
#include "hardware/PeregrineHardware.h"
#include "hardware/STANDHardware.h"
#include "qm/Translate.h"

#include <QtTest>

#include <type_traits>

namespace H = Hardware;

// The types task rules and frames rely on.
static_assert(std::is_same_v<decltype(H::Transmitter::Command::TSet), const quint8>);
// decltype on a constant's name keeps its const, so the expected types are const too. Command and
// message codes travel as single payload bytes, hence quint8.
static_assert(std::is_same_v<decltype(H::General::Message::RePing), const quint8>);
static_assert(std::is_same_v<decltype(H::Transmitter::Fail::ShortCircuit), const quint8>);
static_assert(std::is_same_v<decltype(H::Hubs::Max), const quint8>);
static_assert(std::is_same_v<decltype(H::Property::SoftTimeout), const quint16>);
// The value is 500, more than a quint8 can hold.
static_assert(std::is_same_v<decltype(H::Receiver::Property::MaxSamples), const quint16>);
// The highest index, 2047, needs two bytes as well; TSet carries it as 07 ff.
static_assert(std::is_same_v<decltype(H::Transmitter::Property::MaxVoltageIndex), const quint16>);
// Limits are single precision. The constants test widens them to double, which changes nothing for
// the values listed there.
static_assert(std::is_same_v<decltype(H::Transmitter::Limit::MaxPower), const float>);
static_assert(std::is_same_v<decltype(H::SupplyManager::Property::MinSupplyVoltage), const float>);
static_assert(std::is_same_v<decltype(H::TransmitterController::Property::Available), const bool>);
// The length is part of an array's type, so a third switch would stop the build here and point to
// the tables that must grow with it.
static_assert(std::is_same_v<decltype(H::Switch::Property::HardwareIdentifiers), const quint8[2]>);
static_assert(std::is_same_v<decltype(H::Switch::Property::Offs), const bool[2]>);
// Eleven input channels, the same number as InputVoltage::Property::Channels in the constants
// test.
static_assert(std::is_same_v<decltype(H::Receiver::InputVoltage::Property::HardwareIdentifiers), const quint8[11]>);
static_assert(std::is_same_v<decltype(H::ServerSide::Property::Name), const QString>);

using Text = QString (*)();
// Lets a test column hold a function pointer. The rows of userTexts keep the function itself, so
// the text is made when the test calls it and not when the table is filled.
Q_DECLARE_METATYPE(Text)

class HardwareTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void constants_data();
    void constants();
    void modelNames_data();
    void modelNames();
    void userTexts_data();
    void userTexts();
    void hubName_data();
    void hubName();
    void names_data();
    void names();
    // Stays last: it changes the language for the whole process, and a check that fails halfway
    // returns before the language is set back, which would turn the English texts expected by the
    // other tests wrong.
    void namesUnderRussian();
};

// Runs once after the last test and restores the language even when namesUnderRussian() stopped at
// a failed check.
void HardwareTest::cleanupTestCase()
{
    Translate::translate(0);
}

// Pins the numbers that go over the bus and the limits of the model in force. Values of quint8,
// quint16, float and bool are widened to double so that one pair of columns serves them all.
void HardwareTest::constants_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
// The constant's own spelling becomes the row name, so a failure names the constant. The macro
// adds the namespace, which keeps that name short.
#define ROW(constant, expected) QTest::newRow(#constant) << double(H::constant) << double(expected)
    ROW(SupplyManager::Property::HardwareIdentifier, 0);
    ROW(Transmitter::Property::HardwareIdentifier, 1);
    ROW(Switch::Property::HardwareIdentifiers[0], 2);
    ROW(Switch::Property::HardwareIdentifiers[1], 3);
    ROW(Receiver::OutputCurrent::Property::HardwareIdentifier, 4);
    // Channels follow the output current receiver without a gap: channel 0 is module 5 and channel
    // 10 is module 15. addRow is used because the name is formatted from the channel.
    for (int channel = 0; channel < 11; ++channel) {
        QTest::addRow("Receiver::InputVoltage::Property::HardwareIdentifiers[%d]", channel)
            << double(H::Receiver::InputVoltage::Property::HardwareIdentifiers[channel]) << double(channel + 5);
    }
    ROW(Bpi::Property::HardwareIdentifier, 50);
    // Two constants share 239. A module number therefore cannot tell them apart, and the names
    // test expects the LH transceiver's name for it.
    ROW(TransmitterController::Property::HardwareIdentifier, 239);
    ROW(LHTransceiver::Property::HardwareIdentifier, 239);
    ROW(Receiver::Property::BroadcastHardwareIdentifier, 255);

    ROW(Hubs::Max, 1);
    ROW(Property::SoftTimeout, 15);
    ROW(Receiver::Property::MaxSamples, 500);
    ROW(Receiver::InputVoltage::Property::Channels, 11);
    ROW(Switch::Property::Rows, 7);
    // The two switches split the relays 0 to 49 into adjoining blocks of 25. Choosing a switch by
    // relay depends on this: 24 belongs to module 2 and 25 to module 3.
    ROW(Switch::Property::FirstRelays[0], 0);
    ROW(Switch::Property::FirstRelays[1], 25);
    ROW(Switch::Property::LastRelays[0], 24);
    ROW(Switch::Property::LastRelays[1], 49);
    // A bool widens to 0 or 1, so false is compared as 0.
    ROW(Switch::Property::Offs[0], false);
    ROW(Switch::Property::Offs[1], false);
    // Lowest voltage index. Setting exactly this index is also what turns the ShortCircuit flag on
    // in the module operations.
    ROW(Transmitter::Property::MinVoltageIndex, 51);
    ROW(Transmitter::Property::MaxVoltageIndex, 2047);
    ROW(Transmitter::Property::StartTime, 40);
    ROW(Transmitter::Property::MinPause, 20);
    // These limits are whole numbers that a float holds exactly. Even 1.0e9 is 1953125 times 512,
    // and 1953125 is below 2 to the power 24, so nothing is lost on the way to double.
    ROW(Transmitter::Limit::MaxVoltage, 500000);
    ROW(Transmitter::Limit::MaxPower, 2.0e8);
    ROW(Transmitter::Limit::MaxResistance, 100000);
    ROW(TEMPEST::Limit::MaxPower, 1.0e9);
    ROW(SupplyManager::Property::MinSupplyVoltage, 11000);
    ROW(TransmitterController::Property::Available, false);

    // Requests count up and their replies count down within a block of sixteen: Ping 0 is answered
    // by 15 and Firmware 1 by 14.
    ROW(General::Command::Ping, 0);
    ROW(General::Command::Firmware, 1);
    ROW(General::Message::RePing, 15);
    ROW(General::Message::ReFirmware, 14);

    // The eight commands 16 to 23 and the eight messages 24 to 31 fill this block. Replies step
    // over 28, which is SMOff, so the pairs add up to 47 as far as SMReset (18 and 29) and to 46
    // from SMFuse (19 and 27) to SMRead (22 and 24).
    ROW(SupplyManager::Command::SMExt, 16);
    ROW(SupplyManager::Command::SMInt, 17);
    ROW(SupplyManager::Command::SMReset, 18);
    ROW(SupplyManager::Command::SMFuse, 19);
    ROW(SupplyManager::Command::SMSetC, 20);
    ROW(SupplyManager::Command::SMGetC, 21);
    ROW(SupplyManager::Command::SMRead, 22);
    ROW(SupplyManager::Command::SMWrite, 23);
    ROW(SupplyManager::Message::ReSMExt, 31);
    ROW(SupplyManager::Message::ReSMInt, 30);
    ROW(SupplyManager::Message::ReSMReset, 29);
    ROW(SupplyManager::Message::ReSMFuse, 27);
    ROW(SupplyManager::Message::ReSMSetC, 26);
    ROW(SupplyManager::Message::ReSMGetC, 25);
    ROW(SupplyManager::Message::ReSMRead, 24);
    // The exception to the pattern: this reply lies outside the supply manager's block, so the
    // sender's block cannot be worked out from the code alone.
    ROW(SupplyManager::Message::ReSMWrite, 10);
    ROW(SupplyManager::Message::SMOff, 28);

    ROW(Transmitter::Command::TSet, 32);
    ROW(Transmitter::Command::TAB, 33);
    ROW(Transmitter::Command::TBA, 34);
    ROW(Transmitter::Command::TDischarge, 35);
    ROW(Transmitter::Command::TStop, 36);
    ROW(Transmitter::Command::TRead, 37);
    ROW(Transmitter::Command::TWrite, 38);
    ROW(Transmitter::Message::ReTSet, 47);
    ROW(Transmitter::Message::ReTAB, 46);
    ROW(Transmitter::Message::ReTBA, 45);
    ROW(Transmitter::Message::ReTDischarge, 44);
    ROW(Transmitter::Message::ReTStop, 43);
    ROW(Transmitter::Message::ReTRead, 41);
    ROW(Transmitter::Message::ReTWrite, 40);
    // TOff sits among the replies as 42, or 0x2a. Replies before it pair up to 79, as TStop 36
    // with 43; the two after it pair up to 78, as TRead 37 with 41.
    ROW(Transmitter::Message::TOff, 42);

    ROW(TransmitterController::Command::TCSet, 80);
    ROW(TransmitterController::Command::TCAB, 81);
    ROW(TransmitterController::Command::TCBA, 82);
    ROW(TransmitterController::Command::TCStop, 83);
    ROW(TransmitterController::Message::ReTCSet, 95);
    ROW(TransmitterController::Message::ReTCAB, 94);
    ROW(TransmitterController::Message::ReTCBA, 93);
    ROW(TransmitterController::Message::ReTCStop, 92);
    // Sent without a request, like TOff and SMOff, and placed right below the last reply.
    ROW(TransmitterController::Message::TCOff, 91);

    ROW(Switch::Command::SCfg, 48);
    ROW(Switch::Command::SApply, 49);
    ROW(Switch::Command::SReset, 50);
    ROW(Switch::Command::SOff, 51);
    ROW(Switch::Message::ReSCfg, 63);
    ROW(Switch::Message::ReSApply, 62);
    ROW(Switch::Message::ReSReset, 61);
    ROW(Switch::Message::ReSOff, 60);

    ROW(Receiver::Command::RSet, 64);
    ROW(Receiver::Command::RRate, 65);
    ROW(Receiver::Command::RSwap, 66);
    // RStart and RStop have no reply code in the table below; they go out to the broadcast
    // address.
    ROW(Receiver::Command::RStart, 67);
    ROW(Receiver::Command::RStop, 68);
    ROW(Receiver::Command::RRead, 69);
    ROW(Receiver::Command::RWrite, 70);
    ROW(Receiver::Command::ROff, 71);
    ROW(Receiver::Message::ReRSet, 79);
    ROW(Receiver::Message::ReRRate, 78);
    ROW(Receiver::Message::ReRSwap, 77);
    ROW(Receiver::Message::ReRRead, 76);
    ROW(Receiver::Message::ReRWrite, 75);
    ROW(Receiver::Message::ReROff, 73);
    // Takes 74, between the replies to RWrite (75) and ROff (73), so a new receiver message must
    // not reuse it.
    ROW(Receiver::Message::RSample, 74);

    // Reasons are numbered separately for each module. Reason 0 is high temperature from the
    // transmitter and a voltage fault from the supply manager, so a reason has no meaning without
    // its sender.
    ROW(Transmitter::Fail::HighTemperature, 0);
    ROW(Transmitter::Fail::LongPulse, 1);
    ROW(Transmitter::Fail::ShortCircuit, 2);
    ROW(Transmitter::Fail::DischargerFailure, 3);
    ROW(SupplyManager::Fail::Voltage, 0);
    ROW(SupplyManager::Fail::Current, 1);
#undef ROW
}

// QCOMPARE on doubles allows a relative difference of about one part in 10 to the power 12.
// Neighbouring whole numbers of this size are much further apart, so a code that is off by one
// still fails.
void HardwareTest::constants()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(value, expected);
}

// The models have the same inner names in separate namespaces, which is why their headers can be
// included together. The first row shows that plain Hardware currently stands for Kestrel.
void HardwareTest::modelNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Kestrel, in force") << Hardware::ServerSide::Property::Name << "Kestrel";
    QTest::newRow("Osprey") << OspreyHardware::ServerSide::Property::Name << "Osprey";
    QTest::newRow("Merlin") << MerlinHardware::ServerSide::Property::Name << "Merlin";
    QTest::newRow("Harrier") << HarrierHardware::ServerSide::Property::Name << "Harrier";
    QTest::newRow("Condor") << CondorHardware::ServerSide::Property::Name << "Condor";
    QTest::newRow("Buzzard") << BuzzardHardware::ServerSide::Property::Name << "Buzzard";
    QTest::newRow("Peregrine") << PeregrineHardware::ServerSide::Property::Name << "Peregrine";
    QTest::newRow("Goshawk") << GoshawkHardware::ServerSide::Property::Name << "Goshawk";
    QTest::newRow("STAND") << STANDHardware::ServerSide::Property::Name << "STAND";
}

void HardwareTest::modelNames()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(name, expected);
}

// Expects the English texts, so it relies on language 0 being in force while userTexts() runs.
void HardwareTest::userTexts_data()
{
    QTest::addColumn<Text>("text");
    QTest::addColumn<QString>("expected");
// The cast turns the function's name into a pointer of exactly the column's type. Stringifying the
// name labels the row with the function that gave the text.
#define ROW(space, function, expected) QTest::newRow(#function) << Text(H::space::function) << QStringLiteral(expected)
    ROW(ServerSide::Error, CanNotAccessDataBus, "Can not access data bus");
    ROW(ServerSide::Error, CanNotReceiveFrame, "Can not receive frame");
    ROW(ServerSide::Error, CanNotSendFrame, "Can not send frame");
    ROW(ServerSide::Error, CircuitBreakerTripped, "Circuit breaker tripped");
    ROW(ServerSide::Error, DataBusError, "Data bus error");
    ROW(ServerSide::Error, DeviceDoesNotRespond, "Device does not respond");
    ROW(ServerSide::Error, InitializationError, "Initialization error");
    ROW(ServerSide::Error, InvalidTask, "Invalid task");
    ROW(ServerSide::Error, LowExternalSupplyVoltage, "Low external supply voltage");
    ROW(ServerSide::Error, LowInternalSupplyVoltage, "Low internal supply voltage");
    ROW(ServerSide::Error, OpenCircuit, "Open circuit");
    ROW(ServerSide::Error, RunningAnotherTask, "Running another task");
    ROW(ServerSide::Error, RunningSystemRecovery, "Running system recovery");
    ROW(ServerSide::Error, SupplyManagerDetectedHighOutputCurrent, "Supply manager detected high output current");
    ROW(ServerSide::Error, SupplyManagerDetectedInvalidExternalSupplyVoltage,
        "Supply manager detected invalid external supply voltage");
    ROW(ServerSide::Error, TooHighOutputPower, "Too high output power");
    ROW(ServerSide::Error, TransmitterDetectedDischargerFailure, "Transmitter detected discharger failure");
    ROW(ServerSide::Error, TransmitterDetectedHighTemperature, "Transmitter detected high temperature");
    ROW(ServerSide::Error, TransmitterDetectedLongPulse, "Transmitter detected long pulse");
    ROW(ServerSide::Error, TransmitterDetectedShortCircuit, "Transmitter detected short circuit");
    ROW(ServerSide::Error, TransmitterDoesNotWork, "Transmitter does not work");
    ROW(ServerSide::Error, UnknownError, "Unknown error");
    ROW(ServerSide::Error, WrongTransmitterConnection, "Wrong transmitter connection");
    // These are the bare module names. longName() puts the hub in front and, for switches and
    // input channels, a number behind.
    ROW(DeviceInfo, LHTransceiver, "LH transceiver");
    ROW(DeviceInfo, OutputCurrentReceiver, "Output current receiver");
    ROW(DeviceInfo, SupplyManager, "Supply manager");
    ROW(DeviceInfo, Switch, "Switch");
    ROW(DeviceInfo, Transmitter, "Transmitter");
#undef ROW
}

void HardwareTest::userTexts()
{
    QFETCH(Text, text);
    QFETCH(QString, expected);
    QCOMPARE(text(), expected);
}

void HardwareTest::hubName_data()
{
    QTest::addColumn<quint8>("hub");
    QTest::addColumn<QString>("expected");
    // Hubs are numbered from 0 in the code and shown from 1.
    QTest::newRow("main unit") << quint8(0) << "[1]";
    QTest::newRow("hub 8") << quint8(8) << "[9]";
    // The bracket grows with the number; there is no fixed width and no leading zero.
    QTest::newRow("hub 9 widens") << quint8(9) << "[10]";
    // The 1 must be added in a type wider than quint8, or 255 would wrap round and show as 0.
    QTest::newRow("hub 255 not wrapped") << quint8(255) << "[256]";
}

void HardwareTest::hubName()
{
    QFETCH(quint8, hub);
    QFETCH(QString, expected);
    QCOMPARE(H::DeviceInfo::hubName(hub), expected);
}

void HardwareTest::names_data()
{
    QTest::addColumn<quint8>("hub");
    QTest::addColumn<quint8>("hardwareIdentifier");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("longName");
    // A short name is the hub in brackets and four characters, filled up with spaces, so that
    // names line up for hubs with the same number of digits.
    QTest::newRow("supply manager") << quint8(0) << quint8(0) << "[1]SM  " << "[1] Supply manager";
    QTest::newRow("transmitter") << quint8(0) << quint8(1) << "[1]TX  " << "[1] Transmitter";
    // Switches are shown from 1: module 2 is #1 and module 3 is #2.
    QTest::newRow("switch 1") << quint8(0) << quint8(2) << "[1]S1  " << "[1] Switch #1";
    QTest::newRow("switch 2") << quint8(0) << quint8(3) << "[1]S2  " << "[1] Switch #2";
    QTest::newRow("output current") << quint8(0) << quint8(4) << "[1]RX-C" << "[1] Output current receiver";
    // Input channels show the module number less 4, with two digits: module 5 gives 01, module 14
    // gives 10 and module 15 gives 11.
    QTest::newRow("channel 0") << quint8(0) << quint8(5) << "[1]RX01" << "[1] Input voltage receiver #01";
    QTest::newRow("channel 2") << quint8(0) << quint8(7) << "[1]RX03" << "[1] Input voltage receiver #03";
    QTest::newRow("channel 9") << quint8(0) << quint8(14) << "[1]RX10" << "[1] Input voltage receiver #10";
    QTest::newRow("channel 10") << quint8(0) << quint8(15) << "[1]RX11" << "[1] Input voltage receiver #11";
    QTest::newRow("controller board") << quint8(0) << quint8(50) << "[1]BPI " << "[1] BPI-M1+";
    QTest::newRow("239 on hub 0") << quint8(0) << quint8(239) << "[1]LH  " << "[1] LH transceiver";
    QTest::newRow("239 on hub 1") << quint8(1) << quint8(239) << "[2]LH  " << "[2] LH transceiver";
    // The broadcast address has a short form of its own but no long one.
    QTest::newRow("broadcast") << quint8(0) << quint8(255) << "[1]RX##" << "[1] Unknown";
    // This row and the next five lie right beside known numbers: 16 follows the last channel, 49
    // and 51 enclose 50, 238 and 240 enclose 239, and 254 comes just before broadcast.
    QTest::newRow("16") << quint8(0) << quint8(16) << "[1]????" << "[1] Unknown";
    QTest::newRow("49") << quint8(0) << quint8(49) << "[1]????" << "[1] Unknown";
    QTest::newRow("51") << quint8(0) << quint8(51) << "[1]????" << "[1] Unknown";
    QTest::newRow("238") << quint8(0) << quint8(238) << "[1]????" << "[1] Unknown";
    QTest::newRow("240") << quint8(0) << quint8(240) << "[1]????" << "[1] Unknown";
    QTest::newRow("254") << quint8(0) << quint8(254) << "[1]????" << "[1] Unknown";
    QTest::newRow("transmitter on hub 1") << quint8(1) << quint8(1) << "[2]TX  " << "[2] Transmitter";
    QTest::newRow("hub 9") << quint8(9) << quint8(0) << "[10]SM  " << "[10] Supply manager";
    QTest::newRow("hub 255") << quint8(255) << quint8(3) << "[256]S2  " << "[256] Switch #2";
}

void HardwareTest::names()
{
    QFETCH(quint8, hub);
    QFETCH(quint8, hardwareIdentifier);
    QFETCH(QString, shortName);
    QFETCH(QString, longName);
    QCOMPARE(H::DeviceInfo::shortName(hub, hardwareIdentifier), shortName);
    QCOMPARE(H::DeviceInfo::longName(hub, hardwareIdentifier), longName);
}

void HardwareTest::namesUnderRussian()
{
    QStringList englishShortNames;
    // The counter is an int because a quint8 goes from 255 back to 0 and the loop would not end.
    for (int hardwareIdentifier = 0; hardwareIdentifier <= 255; ++hardwareIdentifier)
        englishShortNames << H::DeviceInfo::shortName(0, quint8(hardwareIdentifier));

    Translate::translate(1);
    // Short names must not change with the language, so the whole range of module numbers is
    // compared, unknown ones included.
    for (int hardwareIdentifier = 0; hardwareIdentifier <= 255; ++hardwareIdentifier)
        QCOMPARE(H::DeviceInfo::shortName(0, quint8(hardwareIdentifier)), englishShortNames.at(hardwareIdentifier));
    const QString secondSwitch = H::DeviceInfo::longName(0, 3);
    // The prefix and the number are checked first. A failure here concerns them and not the
    // translated word or the reading of Cyrillic from the source.
    QVERIFY2(secondSwitch.startsWith(QStringLiteral("[1] ")), qPrintable(secondSwitch));
    QVERIFY2(secondSwitch.endsWith(QStringLiteral(" #2")), qPrintable(secondSwitch));
    QCOMPARE(secondSwitch, QStringLiteral("[1] Коммутатор #2"));
    QCOMPARE(H::DeviceInfo::longName(0, 15), QStringLiteral("[1] Измеритель входного напряжения #11"));
    QCOMPARE(H::DeviceInfo::longName(1, 239), QStringLiteral("[2] Приёмопередатчик LH"));
    // A product name has no translation and stays the same.
    QCOMPARE(H::DeviceInfo::longName(0, 50), QStringLiteral("[1] BPI-M1+"));
    QCOMPARE(H::ServerSide::Error::InvalidTask(), QStringLiteral("Недействительное задание"));

    // Switching back must take effect at once, which also shows that no name is kept from the
    // first call.
    Translate::translate(0);
    QCOMPARE(H::DeviceInfo::longName(0, 50), QStringLiteral("[1] BPI-M1+"));
    QCOMPARE(H::DeviceInfo::longName(0, 3), QStringLiteral("[1] Switch #2"));
}

QTEST_GUILESS_MAIN(HardwareTest)
#include "HardwareTest.moc"
