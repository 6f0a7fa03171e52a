// The checks that the command, resistivity imaging, self-potential, settings, contact-resistance and bridge
// workers make of their task
// before the first frame, run on the workers themselves in this process without a bus: every refusal with
// its exact text and the order of the rules. The system tests keep one refusal of each kind end to end.

#include "Bytes.h"
#include "TaskSamples.h"
#include "WorkerRun.h"

#include "procedures/CommandThread.h"
#include "procedures/EriThread.h"
#include "procedures/HiddenThread.h"
#include "procedures/ResistanceThread.h"
#include "procedures/SettingsThread.h"
#include "procedures/SpThread.h"
#include "records/CommandTask.h"
#include "records/EriTask.h"
#include "records/HiddenTask.h"
#include "records/ResistanceTask.h"
#include "records/SettingsTask.h"
#include "records/SpTask.h"

#include <QMultiMap>
#include <QRandomGenerator>
#include <QTest>

#include <initializer_list>
#include <limits>
#include <utility>

namespace {

using namespace TaskSamples;

// The map that a repeated key on the wire decodes to keeps every entry.
Channels repeated(std::initializer_list<std::pair<quint8, Electrodes>> entries)
{
    // QMultiMap::insert adds an entry where QMap::insert would replace the earlier one, so two
    // pairs given for one channel both survive. Keys are walked in ascending order whatever the
    // order of insertion, and among equal keys the entry inserted last comes first. The rows on
    // repeated channels depend on both facts.
    QMultiMap<quint8, Electrodes> channels;
    for (const auto& entry : entries)
        channels.insert(entry.first, entry.second);
    // The result is converted to the type that the tasks take; count(channel) on it must still
    // give 2 for a doubled key, or the rows on repeated channels would test nothing.
    return channels;
}

// Builds the whole text that the command worker reports: a fixed first line, a line break, then
// the diagnostic. The comparison is exact, so a change of one character in the worker's message
// has to be made in the table as well. The other workers' tables use helpers of their own for
// this.
QString invalidTask(const char* diagnostic)
{
    return QStringLiteral("Invalid task\n") + QLatin1String(diagnostic);
}

// NaN compares false with everything, so a plain "value <= 0.0f || value > limit" lets it through.
// The rows that use it make sure that the workers refuse it nevertheless, under the text of the
// ordinary range rule.
const float NaN = std::numeric_limits<float>::quiet_NaN();
// Infinity does compare as greater than a finite limit, so unlike NaN it is caught by the upper
// bound itself.
const float Infinity = std::numeric_limits<float>::infinity();

} // namespace

// A type must be known to Qt's meta-type system to serve as a column of a test table. The macro
// has to stand outside any namespace and before the first addColumn or QFETCH of the type, hence
// its place between the unnamed namespace and the class.
Q_DECLARE_METATYPE(EriTask)
Q_DECLARE_METATYPE(SpTask)
Q_DECLARE_METATYPE(ResistanceTask)
Q_DECLARE_METATYPE(HiddenTask)

class TaskChecksTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test
    // itself: it is called first to fill the table for the slot of the same name, which then runs
    // once for each row. Renaming one of a pair without the other cuts this link.
    void commandChecks_data();
    void commandChecks();
    void randomCommandParameters();
    void eriRules_data();
    void eriRules();
    void spRules_data();
    void spRules();
    void settingsRules_data();
    void settingsRules();
    void resistanceRules_data();
    void resistanceRules();
    void hiddenRules_data();
    void hiddenRules();
};

// Fills the table of refused commands: first the name, then the size of the parameter block, then
// the values in it. Rows with two faults in one block pin which rule speaks first. The expected
// text quotes the failing condition along with the value that the worker decoded, so a row checks
// the decoding of the bytes too.
void TaskChecksTest::commandChecks_data()
{
    // The values streamed into a row must follow the order and the types of these columns; Qt Test
    // checks this when the test runs, not when it is compiled.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QString>("error");

    // A null and an empty byte array both count as empty and get the same text. This row also
    // carries a parameter byte and the next one none, so the answer for a missing name does not
    // depend on the parameters.
    QTest::newRow("null name") << QByteArray() << Bytes::hex("00")
                               << invalidTask("CommandThread::validateTask, m_commandTask.command().isEmpty()");
    QTest::newRow("empty name") << QByteArray("") << QByteArray()
                                << invalidTask("CommandThread::validateTask, m_commandTask.command().isEmpty()");

    // From here the blocks have a size that the command does not take. The text gives the size
    // found and the size wanted, here 1 against 0, so the two numbers show at once which way a row
    // is wrong.
    QTest::newRow("txPositive, 1 byte")
        << QByteArray("txPositive") << Bytes::hex("00")
        << invalidTask("CommandThread::run, command == txPositive, parametersSize == 1, parametersSize != 0");
    QTest::newRow("txWrite, 5 bytes")
        << QByteArray("txWrite") << Bytes::hex("00 01 02 03 04")
        << invalidTask("CommandThread::run, command == txWrite, parametersSize == 5, parametersSize != 2");
    QTest::newRow("hardResponse, no bytes")
        << QByteArray("hardResponse") << QByteArray()
        << invalidTask("CommandThread::run, command == hardResponse, parametersSize == 0, parametersSize != 2");
    // One byte too few here and one too many in the next row: the size must be exactly 2, not
    // merely at least 2.
    QTest::newRow("rxSet, 1 byte")
        << QByteArray("rxSet") << Bytes::hex("05")
        << invalidTask("CommandThread:run, command == rxSet, parametersSize == 1, parametersSize != 2");
    QTest::newRow("rxSet, 3 bytes")
        << QByteArray("rxSet") << Bytes::hex("05 01 00")
        << invalidTask("CommandThread:run, command == rxSet, parametersSize == 3, parametersSize != 2");
    QTest::newRow("smReset, 2 bytes")
        << QByteArray("smReset") << Bytes::hex("00 00")
        << invalidTask("CommandThread::run, command == smReset, parametersSize == 2, parametersSize != 1");
    QTest::newRow("tcSet, no bytes")
        << QByteArray("tcSet") << QByteArray()
        << invalidTask("CommandThread::run, command == tcSet, parametersSize == 0, parametersSize != 1");
    // Three bytes where four are wanted. The worker has to refuse before it reads the last byte,
    // which is not there.
    QTest::newRow("smWrite, 3 bytes")
        << QByteArray("smWrite") << Bytes::hex("00 01 00")
        << invalidTask("CommandThread::run, command == smWrite, parametersSize == 3, parametersSize != 4");
    QTest::newRow("rxWrite, 4 bytes")
        << QByteArray("rxWrite") << Bytes::hex("05 00 00 00")
        << invalidTask("CommandThread::run, command == rxWrite, parametersSize == 4, parametersSize != 5");
    QTest::newRow("swOff, 4 bytes")
        << QByteArray("swOff") << Bytes::hex("00 02 00 00")
        << invalidTask("CommandThread::run, command == swOff, parametersSize == 4, parametersSize != 3");
    // swConfigure takes two sizes, 3 bytes without a hardware identifier and 4 with one. The sizes
    // 2 and 5 lie on either side of that pair, and the text names both accepted sizes.
    QTest::newRow("swConfigure, 2 bytes")
        << QByteArray("swConfigure") << Bytes::hex("00 00")
        << invalidTask("CommandThread::run, command == swConfigure, parametersSize == 2, parametersSize != 3 && "
                   "parametersSize != 4");
    QTest::newRow("swConfigure, 5 bytes")
        << QByteArray("swConfigure") << Bytes::hex("00 02 00 00 00")
        << invalidTask("CommandThread::run, command == swConfigure, parametersSize == 5, parametersSize != 3 && "
                   "parametersSize != 4");
    // swApply and swReset take a hub alone or a hub and a hardware identifier, so 1 or 2 bytes. No
    // bytes is tried on one command and 3 bytes on the other.
    QTest::newRow("swApply, no bytes")
        << QByteArray("swApply") << QByteArray()
        << invalidTask("CommandThread::run, command == swApply, parametersSize == 0, parametersSize != 1 && "
                   "parametersSize != 2");
    QTest::newRow("swReset, 3 bytes")
        << QByteArray("swReset") << Bytes::hex("00 02 00")
        << invalidTask("CommandThread::run, command == swReset, parametersSize == 3, parametersSize != 1 && "
                   "parametersSize != 2");
    // 70000 does not fit in 16 bits: cut down to them it would read 4464. The full number in the
    // text shows that the size is neither narrowed nor wrapped on its way to the check.
    QTest::newRow("rxStop, 70000 bytes")
        << QByteArray("rxStop") << QByteArray(70000, '\xff')
        << invalidTask("CommandThread::run, command == rxStop, parametersSize == 70000, parametersSize != 0");

    // From here the sizes are right and the values are wrong. The first byte of these blocks is
    // the hub; hub 0 gets past this check in the rows below, hub 1 does not.
    QTest::newRow("hub 1 while one hub")
        << QByteArray("hardResponse") << Bytes::hex("01 00")
        << invalidTask("CommandThread::run, command == hardResponse, hub == 1, !Assistant::validateHub(hub)");
    // Both bytes are wrong: hub 1 and identifier ef, which the row for identifier 239 shows to be
    // refused on hub 0. The expected text names the hub, so the hub has to be checked first.
    QTest::newRow("hub before identifier")
        << QByteArray("info") << Bytes::hex("01 ef")
        << invalidTask("CommandThread::run, command == info, hub == 1, !Assistant::validateHub(hub)");
    // A char may be signed, and then the byte ff would read as -1. The text expects 255, so the
    // byte must be taken as unsigned before it is checked and printed.
    QTest::newRow("hub byte ff is 255")
        << QByteArray("smSupplyVoltage") << Bytes::hex("ff")
        << invalidTask("CommandThread::run, command == smSupplyVoltage, hub == 255, !Assistant::validateHub(hub)");
    // Hub 0 passes, so the second byte is judged: ef is 239. Hardware identifiers are printed in
    // hexadecimal with two digits, hubs, rows and relays in decimal.
    QTest::newRow("identifier 239 on hub 0")
        << QByteArray("hardResponse") << Bytes::hex("00 ef")
        << invalidTask("CommandThread::run, command == hardResponse, hardwareIdentifier == 0xef, "
                   "!Assistant::validateHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("identifier 16 on hub 0")
        << QByteArray("softResponse") << Bytes::hex("00 10")
        << invalidTask("CommandThread::run, command == softResponse, hardwareIdentifier == 0x10, "
                   "!Assistant::validateHardwareIdentifier(hardwareIdentifier)");
    // The three bytes are hub, hardware identifier and row. Identifier 4 fails the rule for
    // switches, while 2 and 3 get past it in the later swOff rows and fail there on the row or the
    // block.
    QTest::newRow("swOff of no switch")
        << QByteArray("swOff") << Bytes::hex("00 04 00")
        << invalidTask("CommandThread::run, command == swOff, hardwareIdentifier == 0x04, "
                   "!Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)");
    // In the two-byte form the second byte must name a switch; 01 does not, and the text is that
    // of the switch rule rather than of the general identifier rule.
    QTest::newRow("swApply of the transmitter")
        << QByteArray("swApply") << Bytes::hex("00 01")
        << invalidTask("CommandThread::run, command == swApply, hardwareIdentifier == 0x01, "
                   "!Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)");
    // Row 7 is the lowest row refused, as rows count from 0: the row "swOff block 1" further down
    // sends row 6, which gets past this rule and fails on the block instead.
    QTest::newRow("row 7") << QByteArray("swAMOff") << Bytes::hex("00 07")
                           << invalidTask("CommandThread::run, command == swAMOff, row == 7, "
                                      "row >= Hardware::Switch::Property::Rows");
    // The same unsigned reading as for the hub: a row read as -1 would pass "row >= Rows" and
    // could then serve as an index. The relay byte 05 is sound, so that the row is the one fault.
    QTest::newRow("row byte ff is 255")
        << QByteArray("swConfigure") << Bytes::hex("00 ff 05")
        << invalidTask("CommandThread::run, command == swConfigure, row == 255, row >= Hardware::Switch::Property::Rows");
    // The three-byte form is hub, row, relay: 32 in hexadecimal is 50. With no switch named, the
    // relay is checked against the general relay rule.
    QTest::newRow("relay 50")
        << QByteArray("swConfigure") << Bytes::hex("00 00 32")
        << invalidTask("CommandThread::run, command == swConfigure, relay == 50, !Assistant::validateSwitchRelay(relay)");
    // The four-byte form is hub, hardware identifier, row, relay, here 0, 2, 2 and 1e, which is
    // 30. The relay is now judged together with the switch named, so the text carries both values.
    QTest::newRow("relay 30 on switch 2")
        << QByteArray("swConfigure") << Bytes::hex("00 02 02 1e")
        << invalidTask("CommandThread::run, command == swConfigure, hardwareIdentifier == 0x02, relay == 30, "
                   "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    // The counterpart for the other switch: 18 in hexadecimal is 24, which does not belong to
    // switch 3. Together with the row above it shows that the two switches do not accept the same
    // relays.
    QTest::newRow("relay 24 on switch 3")
        << QByteArray("swConfigure") << Bytes::hex("00 03 00 18")
        << invalidTask("CommandThread::run, command == swConfigure, hardwareIdentifier == 0x03, relay == 24, "
                   "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    // The bytes after the hub are those of the row "swOff block 0", which fail on hub 0 as well.
    // The hub is named here, so it comes before the block.
    QTest::newRow("swOff on hub 1")
        << QByteArray("swOff") << Bytes::hex("01 02 00")
        << invalidTask("CommandThread::run, command == swOff, hub == 1, !Assistant::validateHub(hub)");
    // The row has to be checked before the block is looked up. The text names row 7, although
    // switch 2 is also the one refused for its block with row 0 below.
    QTest::newRow("swOff row before block")
        << QByteArray("swOff") << Bytes::hex("00 02 07")
        << invalidTask("CommandThread::run, command == swOff, row == 7, row >= Hardware::Switch::Property::Rows");
    // Hub, switch and row are sound here; what fails is the entry of the Offs table for the block,
    // which says that this block cannot be switched off this way.
    QTest::newRow("swOff block 0")
        << QByteArray("swOff") << Bytes::hex("00 02 00")
        << invalidTask("CommandThread::run, command == swOff, block == 0, !Hardware::Switch::Property::Offs[block]");
    // The same refusal with another switch and another row gives block 1, so the number in the
    // text is worked out from the bytes and is not a constant.
    QTest::newRow("swOff block 1")
        << QByteArray("swOff") << Bytes::hex("00 03 06")
        << invalidTask("CommandThread::run, command == swOff, block == 1, !Hardware::Switch::Property::Offs[block]");
    // Words travel with the high byte first: 08 00 is 8 * 256 + 0 = 2048. Read the other way round
    // it would be 8, and the text would differ.
    QTest::newRow("txSet 2048")
        << QByteArray("txSet") << Bytes::hex("08 00")
        << invalidTask("CommandThread::run, command == txSet, voltageIndex == 2048, "
                   "!Assistant::validateVoltageIndex(voltageIndex)");
    // ff ff must come out as 65535. Taken as a signed 16-bit number it would be -1 and slip under
    // an upper limit.
    QTest::newRow("txSet word ffff is 65535")
        << QByteArray("txSet") << Bytes::hex("ff ff")
        << invalidTask("CommandThread::run, command == txSet, voltageIndex == 65535, "
                   "!Assistant::validateVoltageIndex(voltageIndex)");
    // Zero samples is refused by the first half of the condition, the two rows that follow by the
    // second. The text quotes the whole condition in both cases.
    QTest::newRow("rxStart 0") << QByteArray("rxStart") << Bytes::hex("00 00")
                               << invalidTask("CommandThread::run, command == rxStart, samples == 0, "
                                          "0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    // 01 f5 is 1 * 256 + 245 = 501, one more than the 500 that the settings rules below let
    // through under the same MaxSamples.
    QTest::newRow("rxStart 501") << QByteArray("rxStart") << Bytes::hex("01 f5")
                                 << invalidTask("CommandThread::run, command == rxStart, samples == 501, "
                                            "0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    // A word with its top bit set: 32768 as unsigned, but -32768 as a signed 16-bit number, which
    // would not exceed the maximum.
    QTest::newRow("rxStart word 8000 is 32768")
        << QByteArray("rxStart") << Bytes::hex("80 00")
        << invalidTask("CommandThread::run, command == rxStart, samples == 32768, "
                   "0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    // The receiver commands carry no hub; their first byte is the hardware identifier itself. 03
    // passes as a switch in the swOff rows but is not a receiver.
    QTest::newRow("rxSet of a switch")
        << QByteArray("rxSet") << Bytes::hex("03 01")
        << invalidTask("CommandThread::run, command == rxSet, hardwareIdentifier == 0x03, "
                   "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("rxRead 16") << QByteArray("rxRead") << Bytes::hex("10")
                               << invalidTask("CommandThread::run, command == rxRead, hardwareIdentifier == 0x10, "
                                          "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    // The identifier is judged although four more bytes follow it, and ff is printed as 0xff, not
    // as a negative or widened number.
    QTest::newRow("rxWrite 255")
        << QByteArray("rxWrite") << Bytes::hex("ff 00 00 00 01")
        << invalidTask("CommandThread::run, command == rxWrite, hardwareIdentifier == 0xff, "
                   "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    // A zero identifier keeps its two digits in the text, 0x00. This command takes the identifier
    // alone, hence a block of one byte.
    QTest::newRow("rxRate500 0") << QByteArray("rxRate500") << Bytes::hex("00")
                                 << invalidTask("CommandThread::run, command == rxRate500, hardwareIdentifier == 0x00, "
                                            "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("rxOff 239") << QByteArray("rxOff") << Bytes::hex("ef 01")
                               << invalidTask("CommandThread::run, command == rxOff, hardwareIdentifier == 0xef, "
                                          "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("rxSwap 1") << QByteArray("rxSwap") << Bytes::hex("01 01")
                              << invalidTask("CommandThread::run, command == rxSwap, hardwareIdentifier == 0x01, "
                                         "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("rxRate 16") << QByteArray("rxRate") << Bytes::hex("10 01")
                               << invalidTask("CommandThread::run command == rxRate, hardwareIdentifier == 0x10, "
                                          "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");}

// The size and every parameter are checked before anything goes out.
void TaskChecksTest::commandChecks()
{
    // QFETCH finds a column by the name of the variable, so name and type must match the addColumn
    // calls exactly.
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(QString, error);
    // The worker is a temporary that lives until the end of this statement, so checkRefused has to
    // be done with it when it returns. The null pointer stands in the place of the bus: a refused
    // task must get its answer without one.
    WorkerRun::checkRefused(CommandThread(CommandTask(0xfffffffe, command, parameters, 0), nullptr), error);
}

// Every name of the table with parameter blocks of random bytes, from too short to too long: each run
// ends, with a report of its own identifier or an error.
void TaskChecksTest::randomCommandParameters()
{
    // The list is kept by hand: a command added to the worker is not tried here until its name is
    // added.
    const char* const names[] = {
        "hardResponse", "softResponse", "info",       "smCharge",    "smReset",    "smSupplyVoltage", "smRead",
        "smWrite",      "txSet",        "txPositive", "txNegative",  "txDischarge", "txStop",         "txRead",
        "txWrite",      "tcSet",        "tcPositive", "tcNegative",  "tcStop",     "swConfigure",     "swOff",
        "swAMOff",      "swBNOff",      "swApply",    "swReset",     "rxSet",      "rxRate",          "rxRate500",
        "rxSwap",       "rxOff",        "rxStart",    "rxStop",      "rxRead",     "rxWrite"};
    // The fixed seed makes each run of the test draw the same bytes, so a failure can be repeated.
    // A name or a size inserted in the middle shifts the bytes drawn for what follows.
    QRandomGenerator random(20240611);
    // Raised before use, so the first worker gets 1001. With 34 names and 7 sizes the last one
    // gets 1238, and no two runs share an identifier.
    quint32 identifier = 1000;
    for (const char* name : names) {
        // The sizes named in the table above go from 0 to 5 bytes, the 5 being those of rxWrite.
        // Going on to 6 gives that command too a block that is too long.
        for (int size = 0; size <= 6; ++size) {
            QByteArray parameters(size, '\0');
            for (char& byte : parameters)
                byte = char(random.bounded(256));
            // A new identifier for each run lets the comparison below tell a report of this worker
            // from one left over from an earlier run.
            ++identifier;
            CommandThread worker(CommandTask(identifier, name, parameters, 0), nullptr);
            WorkerRun run;
            // Whether the run ended is asked first, since the report and the error mean something
            // only then. The command name is the failure message, because there is no table row to
            // show it.
            QVERIFY2(run.finish(worker), name);
            // Either a report of its own or an error: a refusal, or a frame that finds no bus.
            QVERIFY2(run.reported != !run.error.isEmpty(), name);
            // The identifier can be compared only when there is a report; after an error the run
            // has none to offer.
            if (run.reported)
                QCOMPARE(run.identifier, identifier);
        }
    }
}

// Fills the table of refused resistivity imaging tasks. Electrodes are written as hub and
// electrode, A and B carrying the current and M and N the voltage of a channel. Where a row gives
// no current pair, the sample has A at 0:0 and B at 0:9, as the rows on M = A and M = B show. The
// texts leave out the fixed part, which eriText supplies.
void TaskChecksTest::eriRules_data()
{
    QTest::addColumn<EriTask>("task");
    QTest::addColumn<QString>("text");

    // A single sound channel, clear of the current electrodes 0 and 9. Rows that spoil A or B use
    // it so that the channels cannot be the cause of the refusal.
    const Channels one{{0, pair(at(0, 1), at(0, 2))}};
    QTest::newRow("A hub") << eri(one, pair(at(1, 0), at(0, 9))) << eriText("aHub == 1, !Assistant::validateHub(aHub)");
    QTest::newRow("B hub") << eri(one, pair(at(0, 0), at(2, 9))) << eriText("bHub == 2, !Assistant::validateHub(bHub)");
    QTest::newRow("A electrode") << eri(one, pair(at(0, 50), at(0, 60)))
                                 << eriText("aElectrode == 50, !Assistant::validateSwitchRelay(aElectrode)");
    QTest::newRow("B electrode") << eri(one, pair(at(0, 0), at(0, 255)))
                                 << eriText("bElectrode == 255, !Assistant::validateSwitchRelay(bElectrode)");
    // On one hub A must lie strictly below B: 5 >= 5 is refused here and 10 >= 3 in the next row,
    // by the same condition. The condition starts with equal hubs, so electrodes on different hubs
    // are not compared.
    QTest::newRow("A = B") << eri(one, pair(at(0, 5), at(0, 5)))
                           << eriText("aHub == 0, aElectrode == 5, bElectrode == 5, aHub == bHub && aElectrode >= bElectrode");
    QTest::newRow("A above B") << eri(one, pair(at(0, 10), at(0, 3)))
                               << eriText("aHub == 0, aElectrode == 10, bElectrode == 3, aHub == bHub && aElectrode >= bElectrode");
    QTest::newRow("no channel") << eri(Channels()) << eriText("channelsMnHubsElectrodes.isEmpty()");
    // The channel number is checked as well as its electrodes: 11 is refused although 0:1 and 0:2
    // are the pair that the sound channel uses.
    QTest::newRow("channel 11") << eri({{11, pair(at(0, 1), at(0, 2))}})
                                << eriText("channel == 11, channel >= Hardware::Receiver::InputVoltage::Property::Channels");
    QTest::newRow("M hub") << eri({{3, pair(at(1, 1), at(0, 2))}}) << eriText("channel == 3, mHub == 1, !Assistant::validateHub(mHub)");
    QTest::newRow("N hub") << eri({{3, pair(at(0, 1), at(1, 2))}}) << eriText("channel == 3, nHub == 1, !Assistant::validateHub(nHub)");
    QTest::newRow("M electrode") << eri({{3, pair(at(0, 50), at(0, 2))}})
                                 << eriText("channel == 3, mElectrode == 50, !Assistant::validateSwitchRelay(mElectrode)");
    QTest::newRow("N electrode") << eri({{3, pair(at(0, 1), at(0, 77))}})
                                 << eriText("channel == 3, nElectrode == 77, !Assistant::validateSwitchRelay(nElectrode)");
    // M and N may not be the same electrode. Hub and electrode are compared together, so equal
    // electrode numbers on different hubs would not meet this condition.
    QTest::newRow("M = N") << eri({{4, pair(at(0, 7), at(0, 7))}})
                           << eriText("channel == 4, mHub == 0, mElectrode == 7, mHub == nHub && mElectrode == nElectrode");
    // From here one electrode of the channel falls on a current electrode. The four rows go
    // through M and N against A and B, since each combination has a condition and a text of its
    // own.
    QTest::newRow("M = A") << eri({{2, pair(at(0, 0), at(0, 4))}})
                           << eriText("channel == 2, mHub == 0, mElectrode == 0, mHub == aHub && mElectrode == aElectrode");
    QTest::newRow("M = B") << eri({{2, pair(at(0, 9), at(0, 4))}})
                           << eriText("channel == 2, mHub == 0, mElectrode == 9, mHub == bHub && mElectrode == bElectrode");
    QTest::newRow("N = A") << eri({{2, pair(at(0, 4), at(0, 0))}})
                           << eriText("channel == 2, nHub == 0, nElectrode == 0, nHub == aHub && nElectrode == aElectrode");
    QTest::newRow("N = B") << eri({{2, pair(at(0, 4), at(0, 9))}})
                           << eriText("channel == 2, nHub == 0, nElectrode == 9, nHub == bHub && nElectrode == bElectrode");
    // Adjacent channels share an electrode: N of one must be M of the next. Here N of channel 0 is
    // 4 and M of channel 1 is 5. The text names channel 1 and its left side, not channel 0 and its
    // right side, so the comparison is made from channel 1.
    QTest::newRow("left neighbour") << eri({{0, pair(at(0, 3), at(0, 4))}, {1, pair(at(0, 5), at(0, 6))}})
                                    << eriText("channel == 1, leftN == 0:4, channelM == 0:5, leftN != channelM");
    // The other side of the same rule: N of channel 1 is 6 and M of channel 2 is 7. Again channel
    // 1 is the one named, this time with its right neighbour.
    QTest::newRow("right neighbour") << eri({{1, pair(at(0, 5), at(0, 6))}, {2, pair(at(0, 7), at(0, 8))}})
                                     << eriText("channel == 1, rightM == 0:7, channelN == 0:6, rightM != channelN");

    // A repeated channel: one entry is sound, the other would be switched onto the current electrodes.
    QTest::newRow("repeated channel") << eri(repeated({{2, pair(at(0, 1), at(0, 2))}, {2, pair(at(0, 0), at(0, 9))}}))
                                      << eriText("channel == 2, channelsMnHubsElectrodes.count(channel) > 1");
    // The channel range is checked before the count of entries, so a doubled channel 11 is refused
    // for its number and not for the repetition.
    QTest::newRow("repeated channel 11") << eri(repeated({{11, pair(at(0, 1), at(0, 2))}, {11, pair(at(0, 1), at(0, 2))}}))
                                         << eriText("channel == 11, channel >= Hardware::Receiver::InputVoltage::Property::Channels");
    QTest::newRow("repeated after a bad channel")
        << eri(repeated({{6, pair(at(0, 1), at(0, 2))}, {6, pair(at(0, 3), at(0, 4))}, {4, pair(at(0, 4), at(0, 9))}}))
        << eriText("channel == 4, nHub == 0, nElectrode == 9, nHub == bHub && nElectrode == bElectrode");

    // Order: the current electrodes before the channels, both hubs before both electrodes, one channel after
    // the other, and the neighbour rules only once every channel has passed its own rules.
    QTest::newRow("A hub before B electrode") << eri(one, pair(at(3, 0), at(0, 99)))
                                              << eriText("aHub == 3, !Assistant::validateHub(aHub)");
    // Both faults are present, and the one of the current electrodes is named: an empty channel
    // map must not end the checks early.
    QTest::newRow("A = B before no channel") << eri(Channels(), pair(at(0, 5), at(0, 5)))
                                             << eriText("aHub == 0, aElectrode == 5, bElectrode == 5, aHub == bHub && aElectrode >= bElectrode");
    // M has a bad electrode, 50, and N a bad hub, 1. The hub of N is named, which fixes that M's
    // electrode waits until both hubs have passed.
    QTest::newRow("N hub before M electrode") << eri({{0, pair(at(0, 50), at(1, 2))}})
                                              << eriText("channel == 0, nHub == 1, !Assistant::validateHub(nHub)");
    QTest::newRow("M = A before N = B") << eri({{2, pair(at(0, 0), at(0, 9))}})
                                        << eriText("channel == 2, mHub == 0, mElectrode == 0, mHub == aHub && mElectrode == aElectrode");
    // Channel 0 has N on B, and channel 5 has a bad hub. The rule on the hub comes earlier within
    // a channel, yet channel 0 is named, so a channel is finished before the next one starts.
    QTest::newRow("lower channel first") << eri({{0, pair(at(0, 1), at(0, 9))}, {5, pair(at(1, 1), at(0, 2))}})
                                         << eriText("channel == 0, nHub == 0, nElectrode == 9, nHub == bHub && nElectrode == bElectrode");
    // Channels 0 and 1 do not join, 2 against 5, but the bad electrode 60 of channel 3 is named.
    // The neighbour rule therefore needs a pass of its own after the one over the channels.
    QTest::newRow("channel rules before neighbours")
        << eri({{0, pair(at(0, 1), at(0, 2))}, {1, pair(at(0, 5), at(0, 6))}, {3, pair(at(0, 60), at(0, 7))}})
        << eriText("channel == 3, mElectrode == 60, !Assistant::validateSwitchRelay(mElectrode)");
    // Channel 1 fails on both sides, 2 against 3 on the left and 4 against 5 on the right; the
    // left is named.
    QTest::newRow("left before right")
        << eri({{0, pair(at(0, 1), at(0, 2))}, {1, pair(at(0, 3), at(0, 4))}, {2, pair(at(0, 5), at(0, 6))}})
        << eriText("channel == 1, leftN == 0:2, channelM == 0:3, leftN != channelM");
    // Two joints are broken: 4 against 5 between channels 1 and 2, and 6 against 7 between
    // channels 2 and 3. The right side of channel 1 is reported before channel 3 gets its turn.
    QTest::newRow("right of 1 before left of 3")
        << eri({{1, pair(at(0, 3), at(0, 4))}, {2, pair(at(0, 5), at(0, 6))}, {3, pair(at(0, 7), at(0, 8))}})
        << eriText("channel == 1, rightM == 0:5, channelN == 0:4, rightM != channelN");
    // The one row that passes true as the last argument. The text is that of the ordinary order
    // rule, 9 >= 0, so the flag must not switch the check off.
    QTest::newRow("passed A and B still checked") << eri(one, pair(at(0, 9), at(0, 0)), true)
                                                   << eriText("aHub == 0, aElectrode == 9, bElectrode == 0, aHub == bHub && aElectrode >= bElectrode");}

void TaskChecksTest::eriRules()
{
    QFETCH(EriTask, task);
    QFETCH(QString, text);
    // As with the commands, the null pointer in place of the bus is enough, because a refused task
    // ends before it needs one.
    WorkerRun::checkRefused(EriThread(task, nullptr), text);
}

// Fills the table of refused self-potential tasks. They hold channels but no current electrodes,
// so the rules on A and B have no counterpart here. What remains is the channel number, the
// repetition, the hubs and electrodes, M = N and the neighbours.
void TaskChecksTest::spRules_data()
{
    QTest::addColumn<SpTask>("task");
    QTest::addColumn<QString>("text");

    // Wraps a channel map into a task with a fixed first argument, so that the rows differ in
    // their channels alone.
    const auto sp = [](const Channels& channels) { return SpTask(7, channels); };
    QTest::newRow("no channel") << sp(Channels()) << spText("channelsMnHubsElectrodes.isEmpty()");
    QTest::newRow("channel 11") << sp({{11, pair(at(0, 1), at(0, 2))}})
                                << spText("channel == 11, channel >= Hardware::Receiver::InputVoltage::Property::Channels");
    QTest::newRow("M hub") << sp({{3, pair(at(1, 1), at(0, 2))}}) << spText("channel == 3, mHub == 1, !Assistant::validateHub(mHub)");
    QTest::newRow("M electrode") << sp({{3, pair(at(0, 50), at(0, 2))}})
                                 << spText("channel == 3, mElectrode == 50, !Assistant::validateSwitchRelay(mElectrode)");
    QTest::newRow("N hub") << sp({{3, pair(at(0, 1), at(1, 2))}}) << spText("channel == 3, nHub == 1, !Assistant::validateHub(nHub)");
    QTest::newRow("N electrode") << sp({{3, pair(at(0, 1), at(0, 77))}})
                                 << spText("channel == 3, nElectrode == 77, !Assistant::validateSwitchRelay(nElectrode)");
    // The text for equal electrodes gives the electrode alone, with no hub in it, so it cannot be
    // taken over from the resistivity imaging row.
    QTest::newRow("M = N") << sp({{4, pair(at(0, 7), at(0, 7))}}) << spText("channel == 4, mElectrode == 7, mElectrode == nElectrode");
    QTest::newRow("left neighbour") << sp({{0, pair(at(0, 3), at(0, 4))}, {1, pair(at(0, 5), at(0, 6))}})
                                    << spText("channel == 1, leftN == 0:4, channelM == 0:5, leftN != channelM");
    QTest::newRow("right neighbour") << sp({{1, pair(at(0, 5), at(0, 6))}, {2, pair(at(0, 7), at(0, 8))}})
                                     << spText("channel == 1, rightM == 0:7, channelN == 0:6, rightM != channelN");
    // The second entry also has M = N, 0:3 twice. The repetition is named, so the count is checked
    // before the electrodes of the entries are.
    QTest::newRow("repeated channel") << sp(repeated({{0, pair(at(0, 1), at(0, 2))}, {0, pair(at(0, 3), at(0, 3))}}))
                                      << spText("channel == 0, channelsMnHubsElectrodes.count(channel) > 1");
    // Unlike resistivity imaging, M's hub and electrode come before N's.
    QTest::newRow("M electrode before N hub") << sp({{0, pair(at(0, 50), at(1, 2))}})
                                              << spText("channel == 0, mElectrode == 50, !Assistant::validateSwitchRelay(mElectrode)");
    // Channel 2 fails on M = N, a late rule, and channel 5 on its hub, an early one. Channel 2 is
    // named, so here too one channel is finished before the next.
    QTest::newRow("lower channel first") << sp({{2, pair(at(0, 4), at(0, 4))}, {5, pair(at(1, 1), at(0, 2))}})
                                         << spText("channel == 2, mElectrode == 4, mElectrode == nElectrode");
    // The joint between channels 0 and 1 is broken, 2 against 5, but the bad electrode of channel
    // 3 is named: the neighbours come after the whole pass over the channels.
    QTest::newRow("channel rules before neighbours")
        << sp({{0, pair(at(0, 1), at(0, 2))}, {1, pair(at(0, 5), at(0, 6))}, {3, pair(at(0, 60), at(0, 7))}})
        << spText("channel == 3, mElectrode == 60, !Assistant::validateSwitchRelay(mElectrode)");}

void TaskChecksTest::spRules()
{
    QFETCH(SpTask, task);
    QFETCH(QString, text);
    WorkerRun::checkRefused(SpThread(task, nullptr), text);
}

void TaskChecksTest::settingsRules_data()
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
    newFirstFailingSettingsRow();
}

// Runs the worker and splits by the expected text: an empty one asks for a report, any other for
// that error and no report. checkRefused does not fit here, since some rows must pass.
void TaskChecksTest::settingsRules()
{
    QFETCH(Values, values);
    QFETCH(QString, diagnostic);

    SettingsThread worker(settingsTask(4242, values), nullptr);
    WorkerRun run;
    // Must come before the results are looked at; a run that did not end has neither a report nor
    // an error to compare.
    QVERIFY(run.finish(worker));
    if (diagnostic.isEmpty()) {
        // If a sound task is refused, the worker's own error becomes the failure message. The
        // report is due although the worker has a null pointer in place of the bus.
        QVERIFY2(run.reported, qPrintable(run.error));
        QCOMPARE(run.identifier, 4242u);
    } else {
        // The exact text is compared first, so that a wrong one is printed in full. The line after
        // it makes sure that a refused task does not send a report as well.
        QCOMPARE(run.error, settingsText(diagnostic));
        QVERIFY(!run.reported);
    }
}

// Fills the table for the contact resistance, whose task names a single electrode. Two rules are
// left, the hub and then the electrode.
void TaskChecksTest::resistanceRules_data()
{
    QTest::addColumn<ResistanceTask>("task");
    QTest::addColumn<QString>("text");

    QTest::newRow("hub 1 on one hub") << ResistanceTask(7, at(1, 5)) << resistanceText("hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("electrode 50") << ResistanceTask(7, at(0, 50))
                                  << resistanceText("electrode == 50, !Assistant::validateSwitchRelay(electrode)");
    // Both numbers are 255 and both are out of range; the hub is named, which fixes the order of
    // the two rules.
    QTest::newRow("hub before electrode") << ResistanceTask(7, at(255, 255))
                                          << resistanceText("hub == 255, !Assistant::validateHub(hub)");
}

void TaskChecksTest::resistanceRules()
{
    QFETCH(ResistanceTask, task);
    QFETCH(QString, text);
    WorkerRun::checkRefused(ResistanceThread(task, nullptr), text);
}

// Fills the table for the bridge worker, whose task has an open and a closed mode. Each row starts
// from a sound sample and spoils one or more fields. Rows that clear open repeat a fault to show
// that the rule holds in the closed mode as well.
void TaskChecksTest::hiddenRules_data()
{
    QTest::addColumn<HiddenTask>("task");
    QTest::addColumn<QString>("text");

    // The two long texts come back with different values. arg() returns a new string with %1
    // filled in and leaves the pattern as it is, so one pattern serves several rows.
    const QString voltage = QStringLiteral(
        "outputVoltage == %1, outputVoltage <= 0.0f || outputVoltage > Hardware::Transmitter::Limit::MaxVoltage");
    const QString samples = QStringLiteral("samples == %1, samples == 0 || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("a electrode 50") << bridge([](Bridge& t) { t.a = 50; })
                                    << hiddenText("aElectrode == 50, !Assistant::validateSwitchRelay(aElectrode)");
    QTest::newRow("a before b") << bridge([](Bridge& t) { t.a = 50; t.b = 60; })
                                << hiddenText("aElectrode == 50, !Assistant::validateSwitchRelay(aElectrode)");
    QTest::newRow("b electrode 60") << bridge([](Bridge& t) { t.b = 60; })
                                    << hiddenText("bElectrode == 60, !Assistant::validateSwitchRelay(bElectrode)");
    // The electrodes 5 and 5 are sound on their own. The condition is plain equality, not the
    // order of A and B that resistivity imaging asks for.
    QTest::newRow("a = b") << bridge([](Bridge& t) { t.a = 5; t.b = 5; })
                           << hiddenText("aElectrode == 5, aElectrode == bElectrode");
    // One below the limit StartTime, the same limit under which the settings accept a pulse delay
    // of 40 and refuse 39.
    QTest::newRow("pulse duration 39") << bridge([](Bridge& t) { t.pulseDuration = 39; })
                                       << hiddenText("pulseDuration == 39, pulseDuration < Hardware::Transmitter::Property::StartTime");
    QTest::newRow("samples 0") << bridge([](Bridge& t) { t.samples = 0; }) << hiddenText(samples.arg(0));
    QTest::newRow("samples 501") << bridge([](Bridge& t) { t.samples = 501; }) << hiddenText(samples.arg(501));
    QTest::newRow("closed mode, samples 0") << bridge([](Bridge& t) { t.open = false; t.samples = 0; })
                                            << hiddenText(samples.arg(0));
    QTest::newRow("output voltage 0") << bridge([](Bridge& t) { t.outputVoltage = 0.0f; }) << hiddenText(voltage.arg(0));
    // The pattern is filled with an integer while the task holds a float. They agree because
    // 500001 has six digits and no fraction.
    QTest::newRow("output voltage 500001") << bridge([](Bridge& t) { t.outputVoltage = 500001.0f; })
                                           << hiddenText(voltage.arg(500001));
    // An arithmetic value cannot be relied on for the spelling of NaN, so the word is put in as
    // text, in small letters as in the other tables.
    QTest::newRow("output voltage NaN") << bridge([](Bridge& t) { t.outputVoltage = NaN; })
                                        << hiddenText(voltage.arg(QLatin1String("nan")));
    QTest::newRow("closed mode, output voltage NaN") << bridge([](Bridge& t) { t.open = false; t.outputVoltage = NaN; })
                                                     << hiddenText(voltage.arg(QLatin1String("nan")));
    QTest::newRow("bridge 0") << bridge([](Bridge& t) { t.bridgeResistance = 0.0f; })
                              << hiddenText("bridgeResistance == 0, bridgeResistance <= 0.0f");
    QTest::newRow("bridge -1.5") << bridge([](Bridge& t) { t.bridgeResistance = -1.5f; })
                                 << hiddenText("bridgeResistance == -1.5, bridgeResistance <= 0.0f");
    // A comparison of NaN with zero is false, so the refusal needs more than the condition quoted.
    // The closed mode has to make that check too.
    QTest::newRow("closed mode, bridge NaN") << bridge([](Bridge& t) { t.open = false; t.bridgeResistance = NaN; })
                                             << hiddenText("bridgeResistance == nan, bridgeResistance <= 0.0f");
    QTest::newRow("target 0") << bridge([](Bridge& t) { t.targetResistance = 0.0f; })
                              << hiddenText("targetResistance == 0, targetResistance <= 0.0f");
    // In the open mode a target that is NaN is refused; the last row of the table sets the same
    // value in the closed mode, where it passes unnoticed.
    QTest::newRow("target NaN") << bridge([](Bridge& t) { t.targetResistance = NaN; })
                                << hiddenText("targetResistance == nan, targetResistance <= 0.0f");
    // The pulse duration and the target are rules of the open mode alone.
    QTest::newRow("closed mode: duration and target free, bridge checked")
        << bridge([](Bridge& t) { t.open = false; t.pulseDuration = 0; t.targetResistance = NaN; t.bridgeResistance = 0.0f; })
        << hiddenText("bridgeResistance == 0, bridgeResistance <= 0.0f");
}

void TaskChecksTest::hiddenRules()
{
    QFETCH(HiddenTask, task);
    QFETCH(QString, text);
    WorkerRun::checkRefused(HiddenThread(task, nullptr), text);
}

// Supplies main() with a QCoreApplication and no graphical one, so the test runs on a machine
// without a display. The include that follows it is needed because a class with Q_OBJECT is
// defined in this source file, and its generated code has to be compiled along with it.
QTEST_GUILESS_MAIN(TaskChecksTest)
#include "TaskChecksTest.moc"
