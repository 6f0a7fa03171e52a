// The lines of the CAN traffic log: columns, names, command identifiers, fallbacks, broadcasts and wide time stamps.

#include "Bytes.h"
#include "Race.h"

#include "hardware/Record.h"
#include "hardware/RecordInterpreter.h"

#include <QtTest>

#include <array>
#include <vector>

namespace {

// Takes the values in the order of the log's columns, time stamp, direction, identifier, data,
// while the Record constructor wants the direction last. The payload is written as hex text.
Record record(quint32 timeStamp, bool output, quint32 frameId, const char* payload)
{
    return Record(timeStamp, QCanBusFrame(frameId, Bytes::hex(payload)), output);
}

// The log's worked examples, in the order they were logged.
const std::vector<std::pair<Record, QString>>& workedExamples()
{
    // Built on the first call and then kept for the whole process, so the returned reference stays
    // valid in the tests. A line splits its frame thus: identifier 103 gives 103 / 100 = 1,
    // printed as [2], and the remainder 3 is S2; payload byte 0x30 picks the name SCfg, 0x09 goes
    // to the identifier column and the rest to the data column.
    static const std::vector<std::pair<Record, QString>> examples = {
        {record(153, true, 0, "14 07 01"), "    153 | o | [1]SM   | SMSetC       | 0x07 | 0x01 "},
        {record(155, false, 0, "1a 07"), "    155 | i | [1]SM   | ReSMSetC     | 0x07 | "},
        {record(160, true, 255, "43 00 0a"), "    160 | o | [1]RX## | RStart       | -    | 0x00 0x0a "},
        {record(178, false, 5, "4a ff fe 10"), "    178 | i | [1]RX01 | RSample      | -    | 0xff 0xfe 0x10 "},
        {record(190, true, 103, "30 09 01 1e"), "    190 | o | [2]S2   | SCfg         | 0x09 | 0x01 0x1e "},
        {record(200, false, 4, "63 01"), "    200 | i | [1]RX-C | 0x63       | -    | 0x01 "},
        {record(201, false, 1, ""), "    201 | i | [1]TX   | EMPTY"},
    };
    return examples;
}

// Pairs the first payload byte with its name, not yet padded to the column width.
struct Name
{
    quint8 code;
    const char* name;
};

// Names for sent frames. Codes are decimal here but hex in the payloads: 20 is the 0x14 that opens
// the first worked example.
const Name CommandNames[] = {
    {0, "Ping"},      {1, "Firmware"},    {16, "SMExt"},  {17, "SMInt"},   {18, "SMReset"}, {19, "SMFuse"},
    {20, "SMSetC"},   {21, "SMGetC"},     {22, "SMRead"}, {23, "SMWrite"}, {32, "TSet"},    {33, "TAB"},
    {34, "TBA"},      {35, "TDischarge"}, {36, "TStop"},  {37, "TRead"},   {38, "TWrite"},  {48, "SCfg"},
    {49, "SApply"},   {50, "SReset"},     {51, "SOff"},   {64, "RSet"},    {65, "RRate"},   {66, "RSwap"},
    {67, "RStart"},   {68, "RStop"},      {69, "RRead"},  {70, "RWrite"},  {71, "ROff"},    {80, "TCSet"},
    {81, "TCAB"},     {82, "TCBA"},       {83, "TCStop"},
};

// Names for received frames. No code occurs in both tables, so a code named here must fall back to
// its number when it is looked up as a command, and the other way round.
const Name MessageNames[] = {
    {10, "ReSMWrite"}, {14, "ReFirmware"}, {15, "RePing"},    {24, "ReSMRead"},     {25, "ReSMGetC"},
    {26, "ReSMSetC"},  {27, "ReSMFuse"},   {28, "SMOff"},     {29, "ReSMReset"},    {30, "ReSMInt"},
    {31, "ReSMExt"},   {40, "ReTWrite"},   {41, "ReTRead"},   {42, "TOff"},         {43, "ReTStop"},
    {44, "ReTDischarge"}, {45, "ReTBA"},   {46, "ReTAB"},     {47, "ReTSet"},       {60, "ReSOff"},
    {61, "ReSReset"},  {62, "ReSApply"},   {63, "ReSCfg"},    {73, "ReROff"},       {74, "RSample"},
    {75, "ReRWrite"},  {76, "ReRRead"},    {77, "ReRSwap"},   {78, "ReRRate"},      {79, "ReRSet"},
    {91, "TCOff"},     {92, "ReTCStop"},   {93, "ReTCBA"},    {94, "ReTCAB"},       {95, "ReTCSet"},
};

} // namespace

// Qt Test runs the slots in the order of declaration and feeds a slot from the one with the same
// name plus _data. Whole lines are compared with literal text first; the name column is then
// checked alone, for the named codes and for the remaining byte values.
class RecordInterpreterTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the tables are still empty.
    void concurrentFirstUse();
    void record();
    void lines_data();
    void lines();
    void linesKeepTheOrderOfTheLog();
    void noRecordsNoLines();
    void commandNames_data();
    void commandNames();
    void messageNames_data();
    void messageNames();
    void unnamedCodes();
};

// Input and expected lines are complete before the threads start, so the threads share nothing
// that this test still changes.
void RecordInterpreterTest::concurrentFirstUse()
{
    QList<Record> records;
    QStringList expected;
    for (const auto& [example, line] : workedExamples()) {
        records.append(example);
        expected.append(line);
    }
    // One slot per thread: a callback writes lines[index] alone and needs no lock. The comparison
    // waits until the run has ended, because a failing QCOMPARE merely returns from the function
    // it stands in.
    std::array<QStringList, Race::Threads> lines;
    QVERIFY(Race::run([&](int index) { lines[index] = RecordInterpreter::recordsToStringList(records); }));
    for (const QStringList& linesOfThread : lines)
        QCOMPARE(linesOfThread, expected);
}

// Inside the class the name record means this slot and hides the helper above, so members build
// their records with the constructor.
void RecordInterpreterTest::record()
{
    const QCanBusFrame frame(103, Bytes::hex("30 09 01 1e"));
    // 4294967295 is the largest quint32; storing it in a signed or narrower type would change it.
    const Record sent(4294967295u, frame, true);
    // Reading back through the copy checks construction and copying together.
    const Record copy = sent;
    QCOMPARE(copy.timeStamp(), 4294967295u);
    QCOMPARE(copy.canBusFrame().frameId(), 103u);
    QCOMPARE(copy.canBusFrame().payload(), Bytes::hex("30 09 01 1e"));
    QCOMPARE(copy.output(), true);
    QCOMPARE(Record(0, frame, false).output(), false);
}

// The columns match the QFETCH calls in lines() by name and type. The worked examples come first,
// then rows that vary one property of a line at a time.
void RecordInterpreterTest::lines_data()
{
    QTest::addColumn<quint32>("timeStamp");
    QTest::addColumn<bool>("output");
    QTest::addColumn<quint32>("frameId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("line");

    int example = 0;
    for (const auto& [worked, line] : workedExamples()) {
        const QCanBusFrame& frame = worked.canBusFrame();
        // The counter is raised before use, so the rows are numbered from 1.
        QTest::addRow("worked example %d", ++example)
            << worked.timeStamp() << worked.output() << frame.frameId() << frame.payload() << line;
    }

    auto row = [](const char* name, quint32 timeStamp, bool output, quint32 frameId, const char* payload,
                  const char* line) {
        QTest::newRow(name) << timeStamp << output << frameId << Bytes::hex(payload) << QString::fromLatin1(line);
    };
    row("sent frame without payload", 0, true, 2, "", "      0 | o | [1]S1   | EMPTY");
    row("sent RStop, no data", 12, true, 255, "44", "     12 | o | [1]RX## | RStop        | -    | ");
    row("received RePing with its code alone", 7, false, 9, "0f", "      7 | i | [1]RX05 | RePing       | -    | ");
    // The second byte moves to the identifier column for RePing. For TOff, below, it stays in the
    // data column, so the code decides, not the payload's length.
    row("received RePing with its identifier", 7, false, 9, "0f 2c",
        "      7 | i | [1]RX05 | RePing       | 0x2c | ");
    row("sent Ping with its code alone", 3, true, 15, "00", "      3 | o | [1]RX11 | Ping         | -    | ");
    row("received TOff, reason not taken for an identifier", 40, false, 1, "2a 02",
        "     40 | i | [1]TX   | TOff         | -    | 0x02 ");
    row("received SMOff", 41, false, 0, "1c 01", "     41 | i | [1]SM   | SMOff        | -    | 0x01 ");
    // Only the broadcast is exempt from the division, so the transmitter controller's frames land on hub 2.
    row("received TCOff", 42, false, 239, "5b 07 08", "     42 | i | [3]???? | TCOff        | -    | 0x07 0x08 ");
    // Without a name there is no identifier either: 05 stays with the data. The fallback text is
    // two characters shorter than a padded name, which shifts the rest of the line.
    row("unnamed command", 9, true, 1, "02 05 06", "      9 | o | [1]TX   | 0x02       | -    | 0x05 0x06 ");
    // 0x2f is 47, ReTSet among the messages; the direction picks the table, so a sent frame must
    // not get that name.
    row("message code sent as a command", 9, true, 1, "2f 05 01",
        "      9 | o | [1]TX   | 0x2f       | -    | 0x05 0x01 ");
    row("command code received as a message", 9, false, 1, "20 05 01",
        "      9 | i | [1]TX   | 0x20       | -    | 0x05 0x01 ");
    row("ReTDischarge fills its column", 11, false, 1, "2c 03", "     11 | i | [1]TX   | ReTDischarge | 0x03 | ");
    // By division 511 would be printed as hub [6] with remainder 11; the broadcast must win over
    // that and show [1]RX##.
    row("broadcast from any hub", 160, true, 511, "43 00 0a",
        "    160 | o | [1]RX## | RStart       | -    | 0x00 0x0a ");
    // 1203 / 100 is 12, printed as [13], and the remainder 3 is S2, as for identifier 103.
    row("hub by division", 5, true, 1203, "00 01", "      5 | o | [13]S2   | Ping         | 0x01 | ");
    // 216 leaves the remainder 16, one more than the 15 that is printed as RX11.
    row("identifier a hub does not carry", 5, false, 216, "0f 01", "      5 | i | [3]???? | RePing       | 0x01 | ");
    row("seven digits fill the field", 1234567, true, 0, "10 01",
        "1234567 | o | [1]SM   | SMExt        | 0x01 | ");
    // The time stamp is padded on the left to seven characters but never cut, so longer ones push
    // the columns to the right.
    row("eight digits widen it", 12345678, true, 0, "10 01", "12345678 | o | [1]SM   | SMExt        | 0x01 | ");
    row("largest time stamp", 4294967295u, false, 0, "1f 01 2e e0",
        "4294967295 | i | [1]SM   | ReSMExt      | 0x01 | 0x2e 0xe0 ");
}

void RecordInterpreterTest::lines()
{
    QFETCH(quint32, timeStamp);
    QFETCH(bool, output);
    QFETCH(quint32, frameId);
    QFETCH(QByteArray, payload);
    QFETCH(QString, line);
    const Record logged(timeStamp, QCanBusFrame(frameId, payload), output);
    // Comparing whole lists also catches a surplus or missing line.
    QCOMPARE(RecordInterpreter::recordsToStringList({logged}), QStringList{line});
}

// The examples are fed backwards, with time stamps falling from 201 to 153, so sorting by time
// would fail here.
void RecordInterpreterTest::linesKeepTheOrderOfTheLog()
{
    QList<Record> records;
    QStringList expected;
    for (auto example = workedExamples().crbegin(); example != workedExamples().crend(); ++example) {
        records.append(example->first);
        expected.append(example->second);
    }
    QCOMPARE(RecordInterpreter::recordsToStringList(records), expected);
}

// An empty log has no heading or placeholder line.
void RecordInterpreterTest::noRecordsNoLines()
{
    QVERIFY(RecordInterpreter::recordsToStringList({}).isEmpty());
}

void RecordInterpreterTest::commandNames_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QString>("name");
    for (const Name& name : CommandNames)
        QTest::newRow(name.name) << name.code << QString::fromLatin1(name.name);
}

void RecordInterpreterTest::commandNames()
{
    QFETCH(quint8, code);
    QFETCH(QString, name);
    const QString logName = RecordInterpreter::commandToString(code);
    QCOMPARE(logName.size(), 12);
    // Pads on the right to 12 characters: Ping gets eight spaces.
    QCOMPARE(logName, name + QString(12 - name.size(), QLatin1Char(' ')));
}

void RecordInterpreterTest::messageNames_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QString>("name");
    for (const Name& name : MessageNames)
        QTest::newRow(name.name) << name.code << QString::fromLatin1(name.name);
}

void RecordInterpreterTest::messageNames()
{
    QFETCH(quint8, code);
    QFETCH(QString, name);
    const QString logName = RecordInterpreter::messageToString(code);
    QCOMPARE(logName.size(), 12);
    // ReTDischarge has exactly 12 letters and gets no padding, so it sets the width of the column.
    QCOMPARE(logName, name + QString(12 - name.size(), QLatin1Char(' ')));
}

// A code without a name becomes two hex digits and six spaces, ten characters in all. Three
// literals pin the format before the loop builds it by formula.
void RecordInterpreterTest::unnamedCodes()
{
    QCOMPARE(RecordInterpreter::commandToString(0x63), QStringLiteral("0x63      "));
    // Code 0 is Ping as a command but has no name as a message.
    QCOMPARE(RecordInterpreter::messageToString(0x00), QStringLiteral("0x00      "));
    QCOMPARE(RecordInterpreter::messageToString(0xff), QStringLiteral("0xff      "));

    QSet<int> commands;
    for (const Name& name : CommandNames)
        commands.insert(name.code);
    QSet<int> messages;
    for (const Name& name : MessageNames)
        messages.insert(name.code);
    // The counter is an int because a quint8 would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code <= 255; ++code) {
        // Two digits, base 16, filled with zeros: 10 becomes 0x0a.
        const QString fallback = QStringLiteral("0x%1      ").arg(code, 2, 16, QLatin1Char('0'));
        if (!commands.contains(code))
            QCOMPARE(RecordInterpreter::commandToString(quint8(code)), fallback);
        if (!messages.contains(code))
            QCOMPARE(RecordInterpreter::messageToString(quint8(code)), fallback);
    }
}

QTEST_GUILESS_MAIN(RecordInterpreterTest)
#include "RecordInterpreterTest.moc"
