// The exact bytes of record bodies and of the values inside them, as a client without Qt reads and writes them.

#include "records/CancelReport.h"
#include "records/CancelTask.h"
#include "records/CommandReport.h"
#include "records/CommandTask.h"
#include "records/EngineReport.h"
#include "records/EngineTask.h"
#include "records/EriReport.h"
#include "records/EriTask.h"
#include "records/HubsReport.h"
#include "records/InitializeTask.h"
#include "records/LabTask.h"
#include "records/ResistanceReport.h"
#include "records/ResistanceTask.h"
#include "records/SensorsReport.h"
#include "records/SettingsReport.h"
#include "records/SettingsTask.h"
#include "records/SpReport.h"
#include "records/StandReport.h"
#include "records/StandTask.h"
#include "records/Stream.h"

#include "Bytes.h"

#include <QTest>

namespace {

// Encodes single values, whole tasks and whole reports, and compares the result with bytes written
// out by hand. The encoding happens while bytes_data() builds its table, so bytes() has nothing
// left to do but compare two byte arrays per row. The expected bytes fix the layout: numbers
// travel with the high byte first, strings and containers start with a four-byte count, and a
// report carries its log right after the identifier. A changed field order, width or constructor
// default shows up here as a failed row.
const QStringList LogAb = {QStringLiteral("ab")};

// T must be a report that adds no field to the identifier and the log. The four classes used with
// it therefore share one expected body of 16 bytes: identifier 7, one log line, 4 bytes of text,
// then "ab" as 00 61 00 62.
template <typename T>
QByteArray withoutOwnFields()
{
    T report;
    report.setIdentifier(7);
    report.setRecords(LogAb);
    return report.toByteArray();
}

// Used both alone and inside the sensors report. Setting the breaker changes two places in the
// encoding: the flag near the end becomes 01, and the container at the front gains the element 02.
SensorsData breakerOnly()
{
    SensorsData data;
    data.setCircuitBreaker(true);
    return data;
}

} // namespace

class RecordBytesTest : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
};

// Each row is encoded at once, so a report object may be changed after its row without affecting
// it.
void RecordBytesTest::bytes_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");

    // Values.
    QTest::newRow("null string") << Stream::encode(QString()) << Bytes::hex("FF FF FF FF");
    // The literal gives a string that is empty but not null, so its count is 0. A null string has
    // the count FF FF FF FF instead, and a reader has to keep the two apart.
    QTest::newRow("empty string") << Stream::encode(QStringLiteral("")) << Bytes::hex("00 00 00 00");
    QTest::newRow("null byte array") << Stream::encode(QByteArray()) << Bytes::hex("FF FF FF FF");
    QTest::newRow("empty byte array") << Stream::encode(QByteArray("")) << Bytes::hex("00 00 00 00");
    // A float travels as an eight-byte double.
    QTest::newRow("float 1.0") << Stream::encode(1.0f) << Bytes::hex("3F F0 00 00 00 00 00 00");
    // The value is widened from float, so the low bytes are zero: 3F B9 99 99 A0 00 00 00, not the
    // 3F B9 99 99 99 99 99 9A of the double 0.1.
    QTest::newRow("float 0.1") << Stream::encode(0.1f) << Bytes::hex("3F B9 99 99 A0 00 00 00");
    QTest::newRow("float -2.5") << Stream::encode(-2.5f) << Bytes::hex("C0 04 00 00 00 00 00 00");
    // Maps are written from the highest key down, so key 5 precedes key 1. The count before each
    // text is in bytes, two for each character.
    QTest::newRow("map of quint8 keys") << Stream::encode(QMap<quint8, QString>{{1, QStringLiteral("a")},
        {5, QStringLiteral("b")}}) << Bytes::hex("00 00 00 02 | 05 | 00 00 00 02 00 62 | 01 | 00 00 00 02 00 61");
    QTest::newRow("hub electrode") << Stream::encode(HubElectrode(2, 30)) << Bytes::hex("02 1E");
    // 22 bytes: an empty container's count (4), two doubles (16) and two flags (2).
    QTest::newRow("fresh sensors data") << Stream::encode(SensorsData()) << QByteArray(22, '\0');
    QTest::newRow("circuit breaker only") << Stream::encode(
        breakerOnly()) << Bytes::hex("00 00 00 01 02 | 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 01 | 00");

    // Tasks.
    QTest::newRow("cancel task") << CancelTask(7).toByteArray() << Bytes::hex("00 00 00 07");
    // The command is a byte array, so "Ping" takes one byte per character, unlike the two of a
    // string. Null parameters keep their own count, FF FF FF FF.
    QTest::newRow("command task, null parameters")
        << CommandTask(7, "Ping", QByteArray(), 0).toByteArray()
        << Bytes::hex("00 00 00 07 | 00 00 00 04 50 69 6E 67 | FF FF FF FF | 00 00");
    // 300 is 01 2C in two bytes, which also shows the byte order.
    QTest::newRow("command task, empty parameters")
        << CommandTask(7, "Ping", QByteArray(""), 300).toByteArray()
        << Bytes::hex("00 00 00 07 | 00 00 00 04 50 69 6E 67 | 00 00 00 00 | 01 2C");
    // An enumeration travels as a signed four-byte number, so -1 becomes FF FF FF FF.
    QTest::newRow("engine task, enumeration -1") << EngineTask(7, EngineTask::Exercise(-1), 102).toByteArray()
                                                 << Bytes::hex("00 00 00 07 | FF FF FF FF | 00 66");
    // A fresh task holds exercise 5, not 0. This default must not leak into a decoded short body.
    QTest::newRow("engine task, fresh") << EngineTask().toByteArray()
                                        << Bytes::hex("00 00 00 00 | 00 00 00 05 | 00 00");
    // Electrodes A and B come first, two bytes each (hub, electrode). The map follows with its
    // count, the channel number, and M and N as four bytes.
    QTest::newRow("eri task") << EriTask(
        1, {HubElectrode(0, 0), HubElectrode(0, 3)}, {{0, {HubElectrode(0, 1), HubElectrode(0, 2)}}}, false)
                                     .toByteArray()
                              << Bytes::hex("00 00 00 01 | 00 00 | 00 03 | 00 00 00 01 | 00 | 00 01 00 02 | 00");
    QTest::newRow("initialize task")
        << InitializeTask(7, 1, true, {{1, 1.0f}, {5, 2.0f}}).toByteArray()
        << Bytes::hex("00 00 00 07 | 01 | 01 | 00 00 00 02 | 05 40 00 00 00 00 00 00 00 | 01 3F F0 00 00 00 00 00 00");
    // The flags at the end are 00 01 00: the constructor switches the middle one on.
    QTest::newRow("lab task, fresh")
        << LabTask().toByteArray()
        << Bytes::hex(
               "00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 00 00 00 00 00 00 "
               "| 00 01 00");
    // The first vector's count is in pairs, not bytes: one pair (1, 24) is 00 00 00 01 01 18. Four
    // one-byte fields, five two-byte fields and three flags close the body.
    QTest::newRow("lab task")
        << LabTask(
               7, LabTask::Test::ModuleSwitchTest, {{1, 24}}, {0, 6}, 1, 2, 0, 24, 3, 40, 20, 10, 51, true, false, true)
               .toByteArray()
        << Bytes::hex("00 00 00 07 | 00 00 00 03 | 00 00 00 01 01 18 | 00 00 00 02 00 06 | 01 | 02 | 00 | 18 | 00 03 "
                      "| 00 28 | 00 14 | 00 0A | 00 33 | 01 | 00 | 01");
    // Hub and electrode both start at 255, so a fresh task does not point at electrode 0:0.
    QTest::newRow("resistance task, fresh") << ResistanceTask().toByteArray() << Bytes::hex("00 00 00 00 | FF FF");
    // 42 bytes: identifier 4, three doubles 24, two single bytes, five two-byte numbers 10, two
    // flags.
    QTest::newRow("settings task, fresh") << SettingsTask().toByteArray() << QByteArray(42, '\0');
    QTest::newRow("settings task")
        << SettingsTask(7, 5.0f, 2.0e8f, 10, 2, 100000.0f, 40, 100, 45, 200, 50, true, false).toByteArray()
        << Bytes::hex(
               "00 00 00 07 | 40 14 00 00 00 00 00 00 | 41 A7 D7 84 00 00 00 00 | 0A | 02 | 40 F8 6A 00 00 00 00 00 "
               "| 00 28 | 00 64 | 00 2D | 00 C8 | 00 32 | 01 | 00");
    QTest::newRow("stand task") << StandTask(5, StandTask::Test::MultiTest, 2, 0, 24, 7, 100, 1, true).toByteArray()
                                << Bytes::hex("00 00 00 05 | 00 00 00 03 | 02 | 00 | 18 | 07 | 00 64 | 00 01 | 01");

    // Reports.
    QTest::newRow("cancel report, log ab")
        << withoutOwnFields<CancelReport>() << Bytes::hex("00 00 00 07 | 00 00 00 01 | 00 00 00 04 00 61 00 62");
    QTest::newRow("engine report, log ab")
        << withoutOwnFields<EngineReport>() << Bytes::hex("00 00 00 07 | 00 00 00 01 | 00 00 00 04 00 61 00 62");
    QTest::newRow("hubs report, log ab") << withoutOwnFields<HubsReport>()
                                         << Bytes::hex("00 00 00 07 | 00 00 00 01 | 00 00 00 04 00 61 00 62");
    QTest::newRow("settings report, log ab")
        << withoutOwnFields<SettingsReport>() << Bytes::hex("00 00 00 07 | 00 00 00 01 | 00 00 00 04 00 61 00 62");
    {
        CancelReport report;
        report.setIdentifier(7);
        QTest::newRow("cancel report") << report.toByteArray() << Bytes::hex("00 00 00 07 00 00 00 00");
    }
    {
        ResistanceReport report;
        report.setIdentifier(7);
        report.setResistance(1000.0f);
        QTest::newRow("resistance report")
            << report.toByteArray() << Bytes::hex("00 00 00 07 | 00 00 00 00 | 40 8F 40 00 00 00 00 00");
    }
    {
        CommandReport report;
        report.setIdentifier(7);
        QTest::newRow("command report, never set")
            << report.toByteArray() << Bytes::hex("00 00 00 07 | 00 00 00 00 | FF FF FF FF");
        // Setting an empty text turns the count from FF FF FF FF into 0, so a client can tell an
        // empty result from one that was not set.
        report.setResult(QStringLiteral(""));
        QTest::newRow("command report, empty")
            << report.toByteArray() << Bytes::hex("00 00 00 07 | 00 00 00 00 | 00 00 00 00");
    }
    {
        // The text is left unset on purpose: it must appear as a null string between the flag and
        // the resistance.
        StandReport report;
        report.setIdentifier(9);
        report.setOk(true);
        report.setResistance(12.5f);
        QTest::newRow("stand report") << report.toByteArray()
                                      << Bytes::hex(
                                             "00 00 00 09 | 00 00 00 00 | 01 | FF FF FF FF | 40 29 00 00 00 00 00 00");
    }
    {
        // Channel 3 comes before channel 0. Each channel's vector has its own count besides the
        // report's two-byte sample number.
        SpReport report;
        report.setIdentifier(7);
        report.setSamples(2);
        report.setChannelsInputVoltageSamples({{0, {1.0f, 2.0f}}, {3, {0.5f, 0.5f}}});
        QTest::newRow("sp report") << report.toByteArray()
                                   << Bytes::hex(
                                          "00 00 00 07 | 00 00 00 00 | 00 02 | 00 00 00 02 "
                                          "| 03 | 00 00 00 02 | 3F E0 00 00 00 00 00 00 | 3F E0 00 00 00 00 00 00 "
                                          "| 00 | 00 00 00 02 | 3F F0 00 00 00 00 00 00 | 40 00 00 00 00 00 00 00");
    }
    {
        // Hub 1 leads, as the higher key. Its data takes 23 bytes because of the one element in
        // the container; the fresh data of hub 0 takes 22.
        SensorsReport report;
        report.setIdentifier(7);
        report.setHubsSensorsData({{0, SensorsData()}, {1, breakerOnly()}});
        QTest::newRow("sensors report, hub 1 first")
            << report.toByteArray()
            << Bytes::hex("00 00 00 07 | 00 00 00 00 | 00 00 00 02 "
                          "| 01 | 00 00 00 01 02 | 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 01 | 00 "
                          "| 00 | 00 00 00 00 | 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 00 | 00");
    }
    {
        // The cycles fill a single byte, so 255 is the largest value it can carry. Two two-byte
        // numbers and eight empty containers follow.
        EriReport report;
        report.setIdentifier(7);
        report.setCycles(255);
        QTest::newRow("eri report, 255 cycles")
            << report.toByteArray()
            << Bytes::hex("00 00 00 07 | 00 00 00 00 | FF | 00 00 | 00 00 | 00 00 00 00 | 00 00 00 00 "
                          "| 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00");
    }
}

// Both sides go through Bytes::show, so a failed row reports them in that form.
void RecordBytesTest::bytes()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QCOMPARE(Bytes::show(actual), Bytes::show(expected));
}

QTEST_APPLESS_MAIN(RecordBytesTest)
#include "RecordBytesTest.moc"
