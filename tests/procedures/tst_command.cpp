// Single module commands through the real server on the simulated bus: the frames each command puts on
// the bus, its result text, the CAN log of its report, the waits after it and names outside the table.
// One server serves every row; frames and logs are compared with the command identifiers numbered as a
// fresh server would number them.

#include "BusLog.h"
#include "Bytes.h"
#include "SystemBench.h"

#include "records/CommandReport.h"
#include "records/CommandTask.h"

#include <QTest>

#include <functional>

namespace {

// Serves the rows whose modules answer well enough by default. The test bodies call their script
// without checking it, so such a row still has to supply something callable.
const SimScript nothing = [](ModuleSim&) {};

} // namespace

// Drives one real server through four table-driven tests, where each _data slot fills the rows
// that its namesake then runs one by one. A row scripts the simulated modules, sends one
// CommandTask and checks the CommandReport against what the bus saw. The simulator is reset before
// each row but the server keeps running, so its command identifiers go on counting from row to
// row; hence the frames and logs with identifiers pass through the renumbering of BusLog before
// they are compared. Rows are therefore independent of their order as far as identifiers go.
class CommandTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these three slots by name: once before the first test, before every row, and
    // once after the last test. Under another name, a slot would simply run as one more test.
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Qt Test pairs a test with its table by the _data suffix alone. A table slot whose name no
    // longer matches leaves its test without rows, and QFETCH then has nothing to fetch.
    void commands_data();
    void commands();
    void bothSwitches_data();
    void bothSwitches();
    void waits_data();
    void waits();
    void unknownNames_data();
    void unknownNames();

private:
    // A member rather than a local of the tests, so that the simulator and the server outlive the
    // single row and are started only once.
    SystemBench m_bench;
};

// A failed check here makes Qt Test skip the tests, so a server that did not start shows up as one
// failure and not as one per row.
void CommandTest::initTestCase()
{
    // QVERIFY leaves the function when it fails, so the server is started only once the simulator
    // is up.
    QVERIFY(m_bench.startSimulator());
    QVERIFY(m_bench.startServer());
}

// Undoes what the previous row's script set, such as a fixed reply or a supply voltage. Nothing is
// done to the server here.
void CommandTest::init()
{
    // Every row starts from the modules' defaults and an empty log.
    m_bench.sim().reset();
}

void CommandTest::cleanupTestCase()
{
    m_bench.stopServer();
}

// A frame reads "module: command identifier data" in hexadecimal after the decimal module number,
// so "0: 14 01 01" is command 14 to module 0 with identifier 1 and data byte 01. A log line gives
// direction (o out, i in), hub and module, command name, identifier and data. The frames column
// lists only what the modules receive, whereas the log also holds their replies.
void CommandTest::commands_data()
{
    // The values of a row must follow in the order of these columns and have exactly their types;
    // Qt Test checks this at run time, not at compile time. The names are the ones QFETCH looks up
    // in commands().
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<SimScript>("setup");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("log");

    // The first parameter byte is the hub and the second the module: 00 01 goes to module 1 of hub
    // 0. The log counts hubs from one, so hub 0 appears as [1].
    QTest::newRow("hardResponse of the transmitter")
        << QByteArray("hardResponse") << Bytes::hex("00 01") << nothing
        << QStringList{QStringLiteral("1: 00 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]TX   | Ping         | 0x01 | "),
                       QStringLiteral("| i | [1]TX   | RePing       | 0x01 | ")};
    // 0x0f is module 15. Receivers are logged from module 5 as RX01, so 15 becomes RX11, while
    // module 4 has the name RX-C of its own.
    QTest::newRow("hardResponse of the last receiver")
        << QByteArray("hardResponse") << Bytes::hex("00 0f") << nothing
        << QStringList{QStringLiteral("15: 00 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX11 | Ping         | 0x01 | "),
                       QStringLiteral("| i | [1]RX11 | RePing       | 0x01 | ")};
    // Puts the same ping on the bus as hardResponse, but reports a present module as "1" where
    // hardResponse says "OK".
    QTest::newRow("softResponse of the supply manager")
        << QByteArray("softResponse") << Bytes::hex("00 00") << nothing
        << QStringList{QStringLiteral("0: 00 01")}
        << QStringLiteral("1")
        << QStringList{QStringLiteral("| o | [1]SM   | Ping         | 0x01 | "),
                       QStringLiteral("| i | [1]SM   | RePing       | 0x01 | ")};
    // The two reply bytes are read high byte first and printed as one decimal number: 0x02 0x03 is
    // 2 * 256 + 3 = 515.
    QTest::newRow("info of switch 2")
        << QByteArray("info") << Bytes::hex("00 02")
        << SimScript([](ModuleSim& sim) {
               // The simulator counts switches from zero within a hub: switch 0 of hub 0 is module
               // 2 on the bus and S1 in the log.
               sim.switchModule(0, 0).setFirmware(0x0203);
           })
        << QStringList{QStringLiteral("2: 01 01")}
        << QStringLiteral("515")
        << QStringList{QStringLiteral("| o | [1]S1   | Firmware     | 0x01 | "),
                       QStringLiteral("| i | [1]S1   | ReFirmware   | 0x01 | 0x02 0x03 ")};
    // The largest 16-bit value has to come out as 65535; read as a signed number it would be -1.
    QTest::newRow("info 0xffff")
        << QByteArray("info") << Bytes::hex("00 04")
        << SimScript([](ModuleSim& sim) {
               // Unlike switchModule(), receiver() takes the module number as it is on the bus,
               // here 4.
               sim.receiver(4).setFirmware(0xffff);
           })
        << QStringList{QStringLiteral("4: 01 01")}
        << QStringLiteral("65535")
        << QStringList{QStringLiteral("| o | [1]RX-C | Firmware     | 0x01 | "),
                       QStringLiteral("| i | [1]RX-C | ReFirmware   | 0x01 | 0xff 0xff ")};
    // Only the flag travels as data. The hub byte is used up in choosing the module, which is 0
    // for the supply manager commands.
    QTest::newRow("smCharge on")
        << QByteArray("smCharge") << Bytes::hex("00 01") << nothing
        << QStringList{QStringLiteral("0: 14 01 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]SM   | SMSetC       | 0x01 | 0x01 "),
                       QStringLiteral("| i | [1]SM   | ReSMSetC     | 0x01 | ")};
    // The flag counts as set for a value other than 1 too, and goes out normalised: parameter byte
    // 02 is sent as 01, giving the same frame as the row above.
    QTest::newRow("smCharge with flag byte 2")
        << QByteArray("smCharge") << Bytes::hex("00 02") << nothing
        << QStringList{QStringLiteral("0: 14 01 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]SM   | SMSetC       | 0x01 | 0x01 "),
                       QStringLiteral("| i | [1]SM   | ReSMSetC     | 0x01 | ")};
    QTest::newRow("smCharge off")
        << QByteArray("smCharge") << Bytes::hex("00 00") << nothing
        << QStringList{QStringLiteral("0: 14 01 00")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]SM   | SMSetC       | 0x01 | 0x00 "),
                       QStringLiteral("| i | [1]SM   | ReSMSetC     | 0x01 | ")};
    QTest::newRow("smReset")
        << QByteArray("smReset") << Bytes::hex("00") << nothing
        << QStringList{QStringLiteral("0: 12 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]SM   | SMReset      | 0x01 | "),
                       QStringLiteral("| i | [1]SM   | ReSMReset    | 0x01 | ")};
    // One command becomes four queries, sent in a fixed order with an identifier each, and their
    // answers are merged into one text. The modules answer in millivolts: 0x30 0xd4 is 48 * 256 +
    // 212 = 12500, printed as 12.500 V.
    QTest::newRow("smSupplyVoltage")
        << QByteArray("smSupplyVoltage") << Bytes::hex("00")
        << SimScript([](ModuleSim& sim) {
               sim.supplyManager().setExternalSupplyVoltage(12500).setInternalSupplyVoltage(11000);
               // The two flags differ, so a result that mixed up breaker and charge would not
               // match. The next row turns both round.
               sim.supplyManager().setCircuitBreaker(true).setBatteryCharge(false);
           })
        << QStringList{QStringLiteral("0: 10 01"), QStringLiteral("0: 11 02"), QStringLiteral("0: 13 03"),
                       QStringLiteral("0: 15 04")}
        << QStringLiteral("External supply voltage: 12.500 V\nInternal supply voltage: 11.000 V\nCircuit breaker: 1\n"
                          "Battery charge: 0")
        << QStringList{QStringLiteral("| o | [1]SM   | SMExt        | 0x01 | "),
                       QStringLiteral("| i | [1]SM   | ReSMExt      | 0x01 | 0x30 0xd4 "),
                       QStringLiteral("| o | [1]SM   | SMInt        | 0x02 | "),
                       QStringLiteral("| i | [1]SM   | ReSMInt      | 0x02 | 0x2a 0xf8 "),
                       QStringLiteral("| o | [1]SM   | SMFuse       | 0x03 | "),
                       QStringLiteral("| i | [1]SM   | ReSMFuse     | 0x03 | 0x01 "),
                       QStringLiteral("| o | [1]SM   | SMGetC       | 0x04 | "),
                       QStringLiteral("| i | [1]SM   | ReSMGetC     | 0x04 | 0x00 ")};
    // The ends of the voltage range: 65535 mV must stay unsigned and give 65.535 V, and 1 mV must
    // keep its leading zeros as 0.001 V.
    QTest::newRow("smSupplyVoltage, breaker open, charging")
        << QByteArray("smSupplyVoltage") << Bytes::hex("00")
        << SimScript([](ModuleSim& sim) {
               sim.supplyManager().setExternalSupplyVoltage(65535).setInternalSupplyVoltage(1);
               sim.supplyManager().setCircuitBreaker(false).setBatteryCharge(true);
           })
        << QStringList{QStringLiteral("0: 10 01"), QStringLiteral("0: 11 02"), QStringLiteral("0: 13 03"),
                       QStringLiteral("0: 15 04")}
        << QStringLiteral("External supply voltage: 65.535 V\nInternal supply voltage: 0.001 V\nCircuit breaker: 0\n"
                          "Battery charge: 1")
        << QStringList{QStringLiteral("| o | [1]SM   | SMExt        | 0x01 | "),
                       QStringLiteral("| i | [1]SM   | ReSMExt      | 0x01 | 0xff 0xff "),
                       QStringLiteral("| o | [1]SM   | SMInt        | 0x02 | "),
                       QStringLiteral("| i | [1]SM   | ReSMInt      | 0x02 | 0x00 0x01 "),
                       QStringLiteral("| o | [1]SM   | SMFuse       | 0x03 | "),
                       QStringLiteral("| i | [1]SM   | ReSMFuse     | 0x03 | 0x00 "),
                       QStringLiteral("| o | [1]SM   | SMGetC       | 0x04 | "),
                       QStringLiteral("| i | [1]SM   | ReSMGetC     | 0x04 | 0x01 ")};
    // The byte after the hub chooses the source, 01 for internal and 00 for external; it is sent
    // on as data and also picks the label of the result. The reply 0x12 0x34 reads as 18 * 256 +
    // 52 = 4660.
    QTest::newRow("smRead internal")
        << QByteArray("smRead") << Bytes::hex("00 01")
        << SimScript([](ModuleSim& sim) {
               sim.supplyManager().setReply(SimCodes::Command::SMRead, Bytes::hex("12 34"));
           })
        << QStringList{QStringLiteral("0: 16 01 01")}
        << QStringLiteral("Internal: 4660")
        << QStringList{QStringLiteral("| o | [1]SM   | SMRead       | 0x01 | 0x01 "),
                       QStringLiteral("| i | [1]SM   | ReSMRead     | 0x01 | 0x12 0x34 ")};
    // 0xff 0xfe reads as 65534, which shows that the value is unsigned; as a signed number it
    // would be -2.
    QTest::newRow("smRead external")
        << QByteArray("smRead") << Bytes::hex("00 00")
        << SimScript([](ModuleSim& sim) {
               sim.supplyManager().setReply(SimCodes::Command::SMRead, Bytes::hex("ff fe"));
           })
        << QStringList{QStringLiteral("0: 16 01 00")}
        << QStringLiteral("External: 65534")
        << QStringList{QStringLiteral("| o | [1]SM   | SMRead       | 0x01 | 0x00 "),
                       QStringLiteral("| i | [1]SM   | ReSMRead     | 0x01 | 0xff 0xfe ")};
    // What follows the hub byte is passed on unchanged and in the same order behind the
    // identifier: 01 be ef.
    QTest::newRow("smWrite")
        << QByteArray("smWrite") << Bytes::hex("00 01 be ef") << nothing
        << QStringList{QStringLiteral("0: 17 01 01 be ef")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]SM   | SMWrite      | 0x01 | 0x01 0xbe 0xef "),
                       QStringLiteral("| i | [1]SM   | ReSMWrite    | 0x01 | ")};
    // Transmitter commands take no hub byte, so both bytes belong to the value: 0x07ff is 2047.
    // The reply carries a data byte, 0x00 by default; waits_data() has the case where it is 0x01.
    QTest::newRow("txSet 2047")
        << QByteArray("txSet") << Bytes::hex("07 ff") << nothing
        << QStringList{QStringLiteral("1: 20 01 07 ff")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]TX   | TSet         | 0x01 | 0x07 0xff "),
                       QStringLiteral("| i | [1]TX   | ReTSet       | 0x01 | 0x00 ")};
    // Zero is a value like others: the frame is still sent, with both bytes written out.
    QTest::newRow("txSet 0")
        << QByteArray("txSet") << Bytes::hex("00 00") << nothing
        << QStringList{QStringLiteral("1: 20 01 00 00")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]TX   | TSet         | 0x01 | 0x00 0x00 "),
                       QStringLiteral("| i | [1]TX   | ReTSet       | 0x01 | 0x00 ")};
    // Needs no parameters, since the command name alone fixes both the module (1) and the frame.
    QTest::newRow("txPositive")
        << QByteArray("txPositive") << Bytes::hex("") << nothing
        << QStringList{QStringLiteral("1: 21 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]TX   | TAB          | 0x01 | "),
                       QStringLiteral("| i | [1]TX   | ReTAB        | 0x01 | ")};
    QTest::newRow("txNegative")
        << QByteArray("txNegative") << Bytes::hex("") << nothing
        << QStringList{QStringLiteral("1: 22 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]TX   | TBA          | 0x01 | "),
                       QStringLiteral("| i | [1]TX   | ReTBA        | 0x01 | ")};
    // The log has no incoming line because the discharge is not answered. Nothing then holds the
    // report back until the frame is on the bus, which is why commands() waits for the frames
    // before it compares them.
    QTest::newRow("txDischarge")
        << QByteArray("txDischarge") << Bytes::hex("") << nothing
        << QStringList{QStringLiteral("1: 23 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]TX   | TDischarge   | 0x01 | ")};
    // In contrast to the discharge, a stop is answered, so the log shows the pair again.
    QTest::newRow("txStop")
        << QByteArray("txStop") << Bytes::hex("") << nothing
        << QStringList{QStringLiteral("1: 24 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]TX   | TStop        | 0x01 | "),
                       QStringLiteral("| i | [1]TX   | ReTStop      | 0x01 | ")};
    // High byte first once more: 0x01 0x02 is 256 + 2 = 258, where the other order would give 513.
    QTest::newRow("txRead")
        << QByteArray("txRead") << Bytes::hex("")
        << SimScript([](ModuleSim& sim) {
               sim.transmitter().setReply(SimCodes::Command::TRead, Bytes::hex("01 02"));
           })
        << QStringList{QStringLiteral("1: 25 01")}
        << QStringLiteral("258")
        << QStringList{QStringLiteral("| o | [1]TX   | TRead        | 0x01 | "),
                       QStringLiteral("| i | [1]TX   | ReTRead      | 0x01 | 0x01 0x02 ")};
    // The top bit of the value is set, so a conversion through a signed type on the way to the bus
    // would have a chance to show.
    QTest::newRow("txWrite")
        << QByteArray("txWrite") << Bytes::hex("80 01") << nothing
        << QStringList{QStringLiteral("1: 26 01 80 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]TX   | TWrite       | 0x01 | 0x80 0x01 "),
                       QStringLiteral("| i | [1]TX   | ReTWrite     | 0x01 | ")};
    // The log splits every frame identifier but the broadcast by hundreds, so the controller's 239 reads as
    // module 39 of hub 2.
    QTest::newRow("tcSet on")
        << QByteArray("tcSet") << Bytes::hex("01") << nothing
        << QStringList{QStringLiteral("239: 50 01 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [3]???? | TCSet        | 0x01 | 0x01 "),
                       QStringLiteral("| i | [3]???? | ReTCSet      | 0x01 | 0x00 ")};
    // 0x80 has its lowest bit clear, so a server that tested only that bit would send 00. It must
    // go out as 01, like the plain "on" above.
    QTest::newRow("tcSet with boolean byte 0x80")
        << QByteArray("tcSet") << Bytes::hex("80") << nothing
        << QStringList{QStringLiteral("239: 50 01 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [3]???? | TCSet        | 0x01 | 0x01 "),
                       QStringLiteral("| i | [3]???? | ReTCSet      | 0x01 | 0x00 ")};
    QTest::newRow("tcSet off")
        << QByteArray("tcSet") << Bytes::hex("00") << nothing
        << QStringList{QStringLiteral("239: 50 01 00")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [3]???? | TCSet        | 0x01 | 0x00 "),
                       QStringLiteral("| i | [3]???? | ReTCSet      | 0x01 | 0x00 ")};
    QTest::newRow("tcPositive")
        << QByteArray("tcPositive") << Bytes::hex("") << nothing
        << QStringList{QStringLiteral("239: 51 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [3]???? | TCAB         | 0x01 | "),
                       QStringLiteral("| i | [3]???? | ReTCAB       | 0x01 | ")};
    QTest::newRow("tcNegative")
        << QByteArray("tcNegative") << Bytes::hex("") << nothing
        << QStringList{QStringLiteral("239: 52 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [3]???? | TCBA         | 0x01 | "),
                       QStringLiteral("| i | [3]???? | ReTCBA       | 0x01 | ")};
    QTest::newRow("tcStop")
        << QByteArray("tcStop") << Bytes::hex("") << nothing
        << QStringList{QStringLiteral("239: 53 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [3]???? | TCStop       | 0x01 | "),
                       QStringLiteral("| i | [3]???? | ReTCStop     | 0x01 | ")};
    // With three bytes (hub, one byte passed through, relay) the server derives the switch module
    // from the relay: 0x1e is relay 30, which belongs to module 3. The relay number itself is sent
    // unchanged, not counted anew within the module.
    QTest::newRow("swConfigure relay 30 picks switch 3")
        << QByteArray("swConfigure") << Bytes::hex("00 02 1e") << nothing
        << QStringList{QStringLiteral("3: 30 01 02 1e")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]S2   | SCfg         | 0x01 | 0x02 0x1e "),
                       QStringLiteral("| i | [1]S2   | ReSCfg       | 0x01 | ")};
    // Relay 24 (0x18) still belongs to module 2. Together with relay 30 above, it brackets the
    // point where the choice changes over.
    QTest::newRow("swConfigure relay 24 picks switch 2")
        << QByteArray("swConfigure") << Bytes::hex("00 06 18") << nothing
        << QStringList{QStringLiteral("2: 30 01 06 18")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]S1   | SCfg         | 0x01 | 0x06 0x18 "),
                       QStringLiteral("| i | [1]S1   | ReSCfg       | 0x01 | ")};
    QTest::newRow("swConfigure relay 0")
        << QByteArray("swConfigure") << Bytes::hex("00 00 00") << nothing
        << QStringList{QStringLiteral("2: 30 01 00 00")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]S1   | SCfg         | 0x01 | 0x00 0x00 "),
                       QStringLiteral("| i | [1]S1   | ReSCfg       | 0x01 | ")};
    // A fourth byte changes the layout: the switch now stands right after the hub, so 00 03 06 31
    // names module 3 itself and configures relay 0x31 = 49. The switch byte is used for addressing
    // and does not reach the data.
    QTest::newRow("swConfigure switch 3 relay 49")
        << QByteArray("swConfigure") << Bytes::hex("00 03 06 31") << nothing
        << QStringList{QStringLiteral("3: 30 01 06 31")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]S2   | SCfg         | 0x01 | 0x06 0x31 "),
                       QStringLiteral("| i | [1]S2   | ReSCfg       | 0x01 | ")};
    // Gives the same frame as the three-byte form with relay 0, which shows that both layouts end
    // in one command.
    QTest::newRow("swConfigure switch 2 relay 0")
        << QByteArray("swConfigure") << Bytes::hex("00 02 00 00") << nothing
        << QStringList{QStringLiteral("2: 30 01 00 00")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]S1   | SCfg         | 0x01 | 0x00 0x00 "),
                       QStringLiteral("| i | [1]S1   | ReSCfg       | 0x01 | ")};
    // The name decides the module here: swAMOff goes to module 2 and swBNOff below to module 3,
    // both with command 33 and the byte after the hub as data.
    QTest::newRow("swAMOff")
        << QByteArray("swAMOff") << Bytes::hex("00 03") << nothing
        << QStringList{QStringLiteral("2: 33 01 03")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]S1   | SOff         | 0x01 | 0x03 "),
                       QStringLiteral("| i | [1]S1   | ReSOff       | 0x01 | ")};
    QTest::newRow("swBNOff")
        << QByteArray("swBNOff") << Bytes::hex("00 06") << nothing
        << QStringList{QStringLiteral("3: 33 01 06")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]S2   | SOff         | 0x01 | 0x06 "),
                       QStringLiteral("| i | [1]S2   | ReSOff       | 0x01 | ")};
    // The second byte limits the command to one switch. Without it both switches are addressed, as
    // bothSwitches() checks.
    QTest::newRow("swApply switch 3")
        << QByteArray("swApply") << Bytes::hex("00 03") << nothing
        << QStringList{QStringLiteral("3: 31 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]S2   | SApply       | 0x01 | "),
                       QStringLiteral("| i | [1]S2   | ReSApply     | 0x01 | ")};
    QTest::newRow("swReset switch 2")
        << QByteArray("swReset") << Bytes::hex("00 02") << nothing
        << QStringList{QStringLiteral("2: 32 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]S1   | SReset       | 0x01 | "),
                       QStringLiteral("| i | [1]S1   | ReSReset     | 0x01 | ")};
    // Receiver commands start with the module number as it is on the bus and have no hub byte: 04
    // 01 goes to module 4 with data 01.
    QTest::newRow("rxSet output-current receiver on")
        << QByteArray("rxSet") << Bytes::hex("04 01") << nothing
        << QStringList{QStringLiteral("4: 40 01 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX-C | RSet         | 0x01 | 0x01 "),
                       QStringLiteral("| i | [1]RX-C | ReRSet       | 0x01 | ")};
    QTest::newRow("rxSet input-voltage receiver off")
        << QByteArray("rxSet") << Bytes::hex("05 00") << nothing
        << QStringList{QStringLiteral("5: 40 01 00")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX01 | RSet         | 0x01 | 0x00 "),
                       QStringLiteral("| i | [1]RX01 | ReRSet       | 0x01 | ")};
    // The rate is sent as a code, 01 for sixty and 00 for fifty, not as the number of samples.
    QTest::newRow("rxRate sixty")
        << QByteArray("rxRate") << Bytes::hex("05 01") << nothing
        << QStringList{QStringLiteral("5: 41 01 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX01 | RRate        | 0x01 | 0x01 "),
                       QStringLiteral("| i | [1]RX01 | ReRRate      | 0x01 | 0x00 ")};
    QTest::newRow("rxRate fifty")
        << QByteArray("rxRate") << Bytes::hex("0f 00") << nothing
        << QStringList{QStringLiteral("15: 41 01 00")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX11 | RRate        | 0x01 | 0x00 "),
                       QStringLiteral("| i | [1]RX11 | ReRRate      | 0x01 | 0x00 ")};
    // A name of its own for the third code of the same bus command 41: it takes just the receiver
    // and supplies the 02 itself.
    QTest::newRow("rxRate500")
        << QByteArray("rxRate500") << Bytes::hex("04") << nothing
        << QStringList{QStringLiteral("4: 41 01 02")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX-C | RRate        | 0x01 | 0x02 "),
                       QStringLiteral("| i | [1]RX-C | ReRRate      | 0x01 | 0x00 ")};
    QTest::newRow("rxSwap")
        << QByteArray("rxSwap") << Bytes::hex("06 01") << nothing
        << QStringList{QStringLiteral("6: 42 01 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX02 | RSwap        | 0x01 | 0x01 "),
                       QStringLiteral("| i | [1]RX02 | ReRSwap      | 0x01 | ")};
    // Without support for the command nothing goes out, yet the result is still "OK". Both lists
    // are empty, so a frame sent regardless would fail the comparison of the log.
    QTest::newRow("rxOff without ROff support")
        << QByteArray("rxOff") << Bytes::hex("05 01") << nothing
        << QStringList{}
        << QStringLiteral("OK")
        << QStringList{};
    // Goes to the broadcast identifier 255. Such a frame carries no command identifier, so the
    // count follows the command byte directly, the log shows a dash, and no reply is expected.
    QTest::newRow("rxStart 1")
        << QByteArray("rxStart") << Bytes::hex("00 01") << nothing
        << QStringList{QStringLiteral("255: 43 00 01")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX## | RStart       | -    | 0x00 0x01 ")};
    // 0x01 0xf4 is 256 + 244 = 500; a count above 255 needs both bytes in the right order.
    QTest::newRow("rxStart 500")
        << QByteArray("rxStart") << Bytes::hex("01 f4") << nothing
        << QStringList{QStringLiteral("255: 43 01 f4")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX## | RStart       | -    | 0x01 0xf4 ")};
    QTest::newRow("rxStop")
        << QByteArray("rxStop") << Bytes::hex("") << nothing
        << QStringList{QStringLiteral("255: 44")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX## | RStop        | -    | ")};
    // The four bytes are an IEEE 754 single, high byte first. 0x40200000 has exponent 128 - 127 =
    // 1 and mantissa 1.25, hence 2.5. The result shows the raw word as well as the number.
    QTest::newRow("rxRead 2.5")
        << QByteArray("rxRead") << Bytes::hex("07")
        << SimScript([](ModuleSim& sim) {
               sim.receiver(7).setReply(SimCodes::Command::RRead, Bytes::hex("40 20 00 00"));
           })
        << QStringList{QStringLiteral("7: 45 01")}
        << QStringLiteral("0x40200000 (2.5)")
        << QStringList{QStringLiteral("| o | [1]RX03 | RRead        | 0x01 | "),
                       QStringLiteral("| i | [1]RX03 | ReRRead      | 0x01 | 0x40 0x20 0x00 0x00 ")};
    // 0x3eaaaaab is the single nearest to 1/3; the number is printed with six significant digits.
    QTest::newRow("rxRead 1/3")
        << QByteArray("rxRead") << Bytes::hex("04")
        << SimScript([](ModuleSim& sim) {
               sim.receiver(4).setReply(SimCodes::Command::RRead, Bytes::hex("3e aa aa ab"));
           })
        << QStringList{QStringLiteral("4: 45 01")}
        << QStringLiteral("0x3eaaaaab (0.333333)")
        << QStringList{QStringLiteral("| o | [1]RX-C | RRead        | 0x01 | "),
                       QStringLiteral("| i | [1]RX-C | ReRRead      | 0x01 | 0x3e 0xaa 0xaa 0xab ")};
    // The word stands for 10000001, which six digits shorten to 1e+07. Only the hexadecimal part
    // of the result still tells it from 10000000.
    QTest::newRow("rxRead large")
        << QByteArray("rxRead") << Bytes::hex("0f")
        << SimScript([](ModuleSim& sim) {
               sim.receiver(15).setReply(SimCodes::Command::RRead, Bytes::hex("4b 18 96 81"));
           })
        << QStringList{QStringLiteral("15: 45 01")}
        << QStringLiteral("0x4b189681 (1e+07)")
        << QStringList{QStringLiteral("| o | [1]RX11 | RRead        | 0x01 | "),
                       QStringLiteral("| i | [1]RX11 | ReRRead      | 0x01 | 0x4b 0x18 0x96 0x81 ")};
    // The word is padded to eight digits, so zero reads 0x00000000 and not 0x0.
    QTest::newRow("rxRead zero word")
        << QByteArray("rxRead") << Bytes::hex("05")
        << SimScript([](ModuleSim& sim) {
               sim.receiver(5).setReply(SimCodes::Command::RRead, Bytes::hex("00 00 00 00"));
           })
        << QStringList{QStringLiteral("5: 45 01")}
        << QStringLiteral("0x00000000 (0)")
        << QStringList{QStringLiteral("| o | [1]RX01 | RRead        | 0x01 | "),
                       QStringLiteral("| i | [1]RX01 | ReRRead      | 0x01 | 0x00 0x00 0x00 0x00 ")};
    // The four bytes behind the receiver number are sent in the order given, without being read as
    // a number: de ad be ef.
    QTest::newRow("rxWrite")
        << QByteArray("rxWrite") << Bytes::hex("08 de ad be ef") << nothing
        << QStringList{QStringLiteral("8: 46 01 de ad be ef")}
        << QStringLiteral("OK")
        << QStringList{QStringLiteral("| o | [1]RX04 | RWrite       | 0x01 | 0xde 0xad 0xbe 0xef "),
                       QStringLiteral("| i | [1]RX04 | ReRWrite     | 0x01 | ")};
}

// Runs one row from end to end: script the modules, send the command, check the report, then check
// the bus. The checks on the report come first because the report is already here, while the
// frames may still be on their way.
void CommandTest::commands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(SimScript, setup);
    QFETCH(QStringList, frames);
    QFETCH(QString, result);
    QFETCH(QStringList, log);

    // Must come before the command, since the server reads the modules' answers while it carries
    // the command out.
    setup(m_bench.sim());
    // The four bytes of the identifier all differ, so a swapped byte order in the task or the
    // report would be noticed. The last argument is the pause, zero here to keep the rows fast.
    const std::unique_ptr<Report> report = m_bench.run(CommandTask(0x01020304, command, parameters, 0));
    const auto* commandReport = reportAs<CommandReport>(report);
    // A report of another type, such as an error, yields null here. The check ends the row before
    // the pointer is used.
    QVERIFY(commandReport != nullptr);
    QCOMPARE(commandReport->identifier(), quint32(0x01020304));
    QCOMPARE(commandReport->result(), result);
    // Renumbering makes the first identifier of the row 0x01 again, however many commands the
    // server has sent before.
    QCOMPARE(BusLog::renumberedLog(commandReport->records()), log);
    // A command without a reply may reach the bus after its report: Qt's plug-in flushes later.
    QVERIFY(m_bench.sim().waitForFrames(frames.size()));
    QCOMPARE(BusLog::renumberedFrames(m_bench.sim().received()), frames);
}

// The code is kept as text because it is put straight into the expected frames: "2: %1 01" becomes
// "2: 31 01" for swApply.
void CommandTest::bothSwitches_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("code");

    QTest::newRow("swApply") << QByteArray("swApply") << QStringLiteral("31");
    QTest::newRow("swReset") << QByteArray("swReset") << QStringLiteral("32");
}

// With only the hub given, both switch modules get the command, in an order of the server's choosing.
void CommandTest::bothSwitches()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, code);

    // The single byte 00 is the hub; leaving out the switch byte is what addresses both modules.
    const std::unique_ptr<Report> report = m_bench.run(CommandTask(9, command, Bytes::hex("00"), 0));
    const auto* commandReport = reportAs<CommandReport>(report);
    QVERIFY(commandReport != nullptr);
    QCOMPARE(commandReport->result(), QStringLiteral("OK"));
    QVERIFY(m_bench.sim().waitForFrames(2));
    QStringList frames = BusLog::renumberedFrames(m_bench.sim().received());
    QCOMPARE(frames.size(), 2);
    // Identifiers follow the order of sending, so the first frame has 01 whichever switch it goes
    // to. For swApply the pairs are "2: 31 01", "3: 31 02" or "3: 31 01", "2: 31 02"; sorting the
    // frames instead would lose this link.
    const QStringList expected[] = {{QStringLiteral("2: %1 01").arg(code), QStringLiteral("3: %1 02").arg(code)},
                                    {QStringLiteral("3: %1 01").arg(code), QStringLiteral("2: %1 02").arg(code)}};
    QVERIFY2(frames == expected[0] || frames == expected[1], qPrintable(frames.join(QLatin1String(", "))));
    // Two commands and their two replies. Only the number is checked, since the order of the lines
    // depends on which switch came first.
    QCOMPARE(commandReport->records().size(), 4);
}

// The time a row expects is the settling time of its command plus the pause of the task, for
// commands that honour the pause. Most rows set only a lower bound, as a busy machine can make a
// wait longer but never shorter.
void CommandTest::waits_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<SimScript>("setup");
    QTest::addColumn<quint16>("pause");
    // Milliseconds from the last frame on the bus to the report: at least, and (when not -1) below.
    QTest::addColumn<int>("atLeast");
    QTest::addColumn<int>("below");

    // These three commands answer with 0x00 by default. A reply of 0x01 reports a change and
    // brings in the settling time that the "changed" rows measure. One script serves them all,
    // since a row sends only one of the commands.
    const SimScript changed = [](ModuleSim& sim) {
        sim.transmitter().setReply(SimCodes::Command::TSet, Bytes::hex("01"));
        sim.transmitterController().setReply(SimCodes::Command::TCSet, Bytes::hex("01"));
        sim.receiver(5).setReply(SimCodes::Command::RRate, Bytes::hex("01"));
    };
    const QByteArray none;
    QTest::newRow("info waits the pause") << QByteArray("info") << Bytes::hex("00 01") << nothing << quint16(300) << 300
                                          << -1;
    // The discharge has no reply, so the wait is counted from the command's own frame; the same
    // holds for rxStart below.
    QTest::newRow("txDischarge waits the pause") << QByteArray("txDischarge") << none << nothing << quint16(300) << 300
                                                 << -1;
    QTest::newRow("rxStart waits the pause") << QByteArray("rxStart") << Bytes::hex("00 0a") << nothing << quint16(300)
                                             << 300 << -1;
    // The pause of 1500 ms is far above the limit of 1000 ms: a server that waited for it would
    // miss the limit by at least 500 ms, while ordinary delays still leave ample room.
    QTest::newRow("smRead does not wait") << QByteArray("smRead") << Bytes::hex("00 00") << nothing << quint16(1500)
                                          << 0 << 1000;
    QTest::newRow("smWrite does not wait") << QByteArray("smWrite") << Bytes::hex("00 01 00 05") << nothing
                                           << quint16(1500) << 0 << 1000;
    // 10 ms of settling with no pause asked for; the next row adds a pause of 200 ms and so
    // expects 210. The two times add up rather than overlap.
    QTest::newRow("txSet changed") << QByteArray("txSet") << Bytes::hex("00 64") << changed << quint16(0) << 10 << -1;
    QTest::newRow("txSet changed, then the pause") << QByteArray("txSet") << Bytes::hex("00 64") << changed
                                                   << quint16(200) << 210 << -1;
    QTest::newRow("tcSet changed") << QByteArray("tcSet") << Bytes::hex("01") << changed << quint16(0) << 10 << -1;
    // A changed rate takes a receiver 100 ms to settle, ten times as long as a change at the
    // transmitter.
    QTest::newRow("rxRate changed") << QByteArray("rxRate") << Bytes::hex("05 01") << changed << quint16(0) << 100
                                    << -1;
    QTest::newRow("rxRate500 changed") << QByteArray("rxRate500") << Bytes::hex("05") << changed << quint16(0) << 100
                                       << -1;
    // Settles for 100 ms without a scripted reply: here the wait belongs to the command itself and
    // does not depend on the answer.
    QTest::newRow("rxWrite settles") << QByteArray("rxWrite") << Bytes::hex("05 00 00 00 01") << nothing << quint16(0)
                                     << 100 << -1;
    // 100 ms of settling plus the pause of 200 ms gives 300.
    QTest::newRow("rxWrite settles, then the pause") << QByteArray("rxWrite") << Bytes::hex("05 00 00 00 01") << nothing
                                                     << quint16(200) << 300 << -1;
}

void CommandTest::waits()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(SimScript, setup);
    QFETCH(quint16, pause);
    QFETCH(int, atLeast);
    QFETCH(int, below);

    setup(m_bench.sim());
    const std::unique_ptr<Report> report = m_bench.run(CommandTask(3, command, parameters, pause));
    // Read straight after the report arrives and before the checks, so that their time does not
    // count as waiting. It is the simulator's clock, the one the frames are stamped with.
    const double reported = m_bench.sim().elapsed();
    const auto* commandReport = reportAs<CommandReport>(report);
    QVERIFY(commandReport != nullptr);
    // An unknown command is answered with an empty result, so this makes sure that the row timed a
    // command the server really knows.
    QCOMPARE(commandReport->result().isEmpty(), false);
    const QList<SimFrame> frames = m_bench.sim().received();
    // Calling last() on an empty list is not allowed, so a row without frames has to end here.
    QVERIFY(!frames.isEmpty());
    // Counted from the last frame, so the time spent on starting the command is left out. A frame
    // at 40 ms and a report at 345 ms make 305 ms, enough for a row that asks for 300.
    const double waited = reported - frames.last().time;
    QVERIFY2(waited >= atLeast, qPrintable(QString::number(waited)));
    // A negative limit stands for none; the comparison would otherwise fail for every wait.
    if (below >= 0)
        QVERIFY2(waited < below, qPrintable(QString::number(waited)));
}

// Near misses of real names, then names that could upset text handling or length fields. Several
// come with plausible parameters, so that only the name can be the reason for the empty result.
void CommandTest::unknownNames_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");

    QTest::newRow("lower case") << QByteArray("txset") << Bytes::hex("00 64");
    // Blanks are part of the name: neither this one nor the leading one below may be trimmed away,
    // or the transmitter would be stopped.
    QTest::newRow("trailing blank") << QByteArray("txStop ") << QByteArray();
    QTest::newRow("leading blank") << QByteArray(" txStop") << QByteArray();
    // The length 7 counts the six letters and the NUL. Without it the array would end before the
    // NUL and hold the valid name txStop.
    QTest::newRow("trailing NUL") << QByteArray("txStop\0", 7) << QByteArray();
    QTest::newRow("prefix") << QByteArray("sw") << Bytes::hex("00");
    // The length is needed because the third byte is zero. The bytes 0xff and 0xfe never occur in
    // UTF-8, so the name cannot be decoded as such text.
    QTest::newRow("not text") << QByteArray("\xff\xfe\x00\x01", 4) << Bytes::hex("00 01");
    // These are the place markers of QString::arg(), which would be replaced if the name ended up
    // in a format string.
    QTest::newRow("placeholders") << QByteArray("%1%2") << Bytes::hex("00 01");
    // 70000 is above 65535, so a 16-bit length anywhere on the way would cut off the name or the
    // parameters.
    QTest::newRow("long name, long parameters") << QByteArray(70000, 'x') << QByteArray(70000, '\x01');
}

// A name outside the table is answered with an empty result, sends nothing and starts no recovery.
void CommandTest::unknownNames()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);

    const std::unique_ptr<Report> report = m_bench.run(CommandTask(77, command, parameters, 0));
    const auto* commandReport = reportAs<CommandReport>(report);
    QVERIFY(commandReport != nullptr);
    // The identifier has to come back for an unknown name too, as it ties the report to its task.
    QCOMPARE(commandReport->identifier(), quint32(77));
    QVERIFY(commandReport->result().isEmpty());
    QCOMPARE(commandReport->records(), QStringList());
    // There is no frame to wait for when none is expected, so a fixed 100 ms gives a stray one the
    // time to reach the bus.
    QTest::qWait(100);
    QCOMPARE(BusLog::frames(m_bench.sim().received()), QStringList());
}

// Supplies a main() with a QCoreApplication, which gives the test an event loop without needing a
// display. The moc output is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(CommandTest)
#include "tst_command.moc"
