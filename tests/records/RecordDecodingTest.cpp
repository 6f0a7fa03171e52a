// Decoding never fails: short, long and malformed bodies, repeated map keys, odd string counts and
// element counts far beyond the bytes that follow.

#include "RecordSamples.h"

#include "records/CommandReport.h"
#include "records/CommandTask.h"
#include "records/EngineTask.h"
#include "records/EriReport.h"
#include "records/FindReport.h"
#include "records/FindTask.h"
#include "records/HubsTask.h"
#include "records/InitializeTask.h"
#include "records/LabTask.h"
#include "records/Reports.h"
#include "records/ResistanceTask.h"
#include "records/SpReport.h"
#include "records/StandReport.h"
#include "records/StandTask.h"
#include "records/Tasks.h"

#include "Bytes.h"

#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

namespace {

// Decodes damaged or unusual bodies and checks what the record holds afterwards, through its
// getters or by encoding it again. The tables name a class by sample index or by code and
// direction; the other tests mostly use this helper, which decodes into a freshly constructed T,
// so a constructor default that survives a short body is caught. The cases share a few rules: a
// missing field becomes zero, false or empty, a container that can't be read in full comes out
// empty as a whole, and the fields decoded before it keep their values.
template <typename T>
T decoded(const char* hex)
{
    T record;
    record.fromByteArray(Bytes::hex(hex));
    return record;
}

// Body length of each class whose every field is zero, false or empty.
int shortestBody(const RecordSample& sample)
{
    // Each length adds the fixed fields to four bytes for each string or container count.
    // InitializeTask: identifier 4, two single bytes, map count 4, together 10. EriReport: 4 + 4 +
    // 1 + 2 + 2 and eight counts, together 45. A new field in a record changes its number here.
    static const QMap<QString, int> lengths = {
        {"CancelTask", 4},
        {"CommandTask", 14},
        {"EngineTask", 10},
        {"EriTask", 13},
        {"FindTask", 6},
        {"HubsTask", 5},
        {"InitializeTask", 10},
        {"LabTask", 33},
        {"ResistanceTask", 6},
        {"SensorsTask", 4},
        {"SettingsTask", 42},
        {"SpTask", 8},
        {"HiddenTask", 36},
        {"StandTask", 17},
        {"CancelReport", 8},
        {"CommandReport", 12},
        {"EngineReport", 8},
        {"EriReport", 45},
        {"ErrorReport", 12},
        {"FindReport", 12},
        {"HubsReport", 8},
        {"InitializeReport", 12},
        {"LabReport", 17},
        {"ResistanceReport", 16},
        {"SensorsReport", 12},
        {"SettingsReport", 8},
        {"SpReport", 14},
        {"HiddenReport", 16},
        {"StandReport", 21},
    };
    // A class that is not in the table gives -1, which the check in the data function turns into a
    // failure naming the class.
    return lengths.value(sample.name, -1);
}

// The process's peak, which does not fall when memory is freed. A difference of two calls
// therefore shows only growth beyond the earlier peak. Linux reports ru_maxrss in kilobytes.
long maximumResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class RecordDecodingTest : public QObject
{
    Q_OBJECT

private slots:
    void shortBodyOverwritesEveryField_data();
    void shortBodyOverwritesEveryField();
    void shortBodyIgnoresConstructorDefaults();
    void nullAndEmpty();
    void bodyEndingInsideAList_data();
    void bodyEndingInsideAList();
    void mapCountBeyondItsPairs();
    void repeatedMapKey();
    void anyNonZeroByteIsTrue();
    void enumerationsTravelUnchanged();
    void oddStringCount();
    void oddStringCountInsideALog();
    void extraBytesIgnored();
    void hostileCount_data();
    void hostileCount();
};

// Two rows for each sample. A row carries the sample's index, not the sample, so
// RecordSamples::all() has to return the same order here and in the test.
void RecordDecodingTest::shortBodyOverwritesEveryField_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    const QVector<RecordSample> samples = RecordSamples::all();
    for (int i = 0; i < samples.size(); ++i) {
        const int length = shortestBody(samples[i]);
        QVERIFY2(length > 0, qPrintable(samples[i].name));
        // Not zero, so a kept identifier can be told from one filled in as zero.
        const QByteArray identifier = Bytes::hex("00 00 00 2A");
        // The identifier is kept and the rest reads as zeros. For EngineTask with length 10 that
        // is 00 00 00 2A and six zero bytes.
        QTest::addRow("%s, identifier only", qPrintable(samples[i].name))
            << i << identifier << identifier + QByteArray(length - 4, '\0');
        // With no bytes at all the identifier becomes zero too, although the record held a full
        // body before.
        QTest::addRow("%s, empty", qPrintable(samples[i].name)) << i << QByteArray() << QByteArray(length, '\0');
    }
}

// Encoding the record again covers its fields without naming them. It also shows that a missing
// string becomes empty, not null: null would give FF FF FF FF where zeros are expected.
void RecordDecodingTest::shortBodyOverwritesEveryField()
{
    QFETCH(int, index);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    const RecordSample sample = RecordSamples::all().at(index);
    const std::unique_ptr<TaskReport> record = RecordSamples::create(sample);
    // Decoded from a full body first, so that every field that the short body does not overwrite would show.
    record->fromByteArray(sample.record->toByteArray());
    // The same object is used again, so a decoder that returned early at the end of the body would
    // leave the sample's values in place.
    record->fromByteArray(body);
    QCOMPARE(Bytes::show(record->toByteArray()), Bytes::show(expected));
}

// These classes have constructor defaults other than zero: a fresh EngineTask encodes exercise 5,
// and a fresh ResistanceTask encodes FF FF for its electrode. After a short body the fields must
// read as zero instead.
void RecordDecodingTest::shortBodyIgnoresConstructorDefaults()
{
    QCOMPARE(decoded<EngineTask>("00 00 00 07").ex(), EngineTask::Exercise::RxInitialize);
    QCOMPARE(decoded<ResistanceTask>("00 00 00 07").hubElectrode(), HubElectrode(0, 0));

    // The body ends after the first of three flags. That one is read as true; the other two are
    // missing and must be false, though a fresh LabTask encodes its flags as 00 01 00.
    const auto lab = decoded<LabTask>("00 00 00 07 | 00 00 00 01 | 00 00 00 00 | 00 00 00 00 | 01 02 03 04 "
                                      "| 00 01 00 02 00 03 00 04 00 05 | 01");
    QCOMPARE(lab.convert(), true);
    QCOMPARE(lab.positive(), false);
    QCOMPARE(lab.plus(), false);

    const auto command = decoded<CommandTask>("00 00 00 07");
    // isEmpty() alone would accept a null array as well, so isNull() is checked beside it.
    QVERIFY(command.command().isEmpty() && !command.command().isNull());
    QVERIFY(command.parameters().isEmpty() && !command.parameters().isNull());
    const auto report = decoded<CommandReport>("00 00 00 07");
    QVERIFY(report.result().isEmpty() && !report.result().isNull());
}

// A count of FF FF FF FF means null and a count of 0 means empty, for byte arrays and for strings.
// Both have length zero, so the difference lies in isNull() and is lost if a decoder treats them
// alike.
void RecordDecodingTest::nullAndEmpty()
{
    const auto nullParameters = decoded<CommandTask>("00 00 00 07 | 00 00 00 04 50 69 6E 67 | FF FF FF FF | 00 00");
    QCOMPARE(nullParameters.command(), QByteArray("Ping"));
    QVERIFY(nullParameters.parameters().isNull());
    const auto emptyParameters = decoded<CommandTask>("00 00 00 07 | 00 00 00 04 50 69 6E 67 | 00 00 00 00 | 00 00");
    QVERIFY(emptyParameters.parameters().isEmpty() && !emptyParameters.parameters().isNull());

    QVERIFY(decoded<CommandReport>("00 00 00 07 | 00 00 00 00 | FF FF FF FF").result().isNull());
    const auto empty = decoded<CommandReport>("00 00 00 07 | 00 00 00 00 | 00 00 00 00");
    QVERIFY(empty.result().isEmpty() && !empty.result().isNull());
}

// Each body stops in the middle of an element. The elements before it were complete, yet the
// expected bodies hold none of them: a partly read container is not kept. In the first row three
// pairs are announced and two and a half follow; the result is an empty vector, while the number 1
// in front of it stays.
void RecordDecodingTest::bodyEndingInsideAList_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<bool>("task");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("vector of pairs") << quint8(8) << true
                                     << Bytes::hex("00 00 00 07 | 00 00 00 01 | 00 00 00 03 | 01 02 | 03 04 | 05")
                                     << Bytes::hex("00 00 00 07 | 00 00 00 01") + QByteArray(25, '\0');
    // Three lines are announced, and the third says 2 bytes but brings one. The two good lines go
    // as well, and the field behind the log is empty, not null.
    QTest::newRow("log lines") << quint8(
        1) << false << Bytes::hex("00 00 00 07 | 00 00 00 03 | 00 00 00 02 00 61 | 00 00 00 02 00 62 | 00 00 00 02 00")
                               << Bytes::hex("00 00 00 07 | 00 00 00 00 | 00 00 00 00");
    // The inner vector promises three doubles and ends four bytes into the third. That failure
    // empties the outer list too, and the fields after it. The three numbers ahead of the
    // containers (2, 3 and 1) survive; the 32 zero bytes are eight empty counts.
    QTest::newRow("vector inside a list")
        << quint8(3) << false
        << Bytes::hex("00 00 00 07 | 00 00 00 00 | 02 | 00 03 | 00 01 | 00 00 00 00 | 00 00 00 00 "
                      "| 00 00 00 01 | 00 00 00 03 | 3F F0 00 00 00 00 00 00 | 3F F0 00 00 00 00 00 00 | 3F F0 00 00")
        << Bytes::hex("00 00 00 07 | 00 00 00 00 | 02 | 00 03 | 00 01") + QByteArray(32, '\0');
}

void RecordDecodingTest::bodyEndingInsideAList()
{
    QFETCH(quint8, code);
    QFETCH(bool, task);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    // A code is unique only within its direction, so the flag chooses between the task and report
    // factories. The unique_ptr owns the new record.
    const std::unique_ptr<TaskReport> record
        = task ? std::unique_ptr<TaskReport>(Tasks::create(code)) : std::unique_ptr<TaskReport>(Reports::create(code));
    record->fromByteArray(body);
    QCOMPARE(Bytes::show(record->toByteArray()), Bytes::show(expected));
}

void RecordDecodingTest::mapCountBeyondItsPairs()
{
    // The count says three pairs but two follow, both complete. Neither is kept.
    const auto task = decoded<InitializeTask>(
        "00 00 00 07 | 01 | 01 | 00 00 00 03 | 05 3F F0 00 00 00 00 00 00 | 06 40 00 00 00 00 00 00 00");
    QVERIFY(task.hardwareIdentifiersAssignedFactors().isEmpty());
    // The two fields before the map were read before the failure and hold their values.
    QCOMPARE(task.locale(), quint8(1));
    QCOMPARE(task.resetAssignedFactors(), true);
}

// Both pairs with key 4 are kept, so the map acts as a multimap here. Code that expects one value
// per key has to allow for this in decoded records.
void RecordDecodingTest::repeatedMapKey()
{
    const QByteArray body
        = Bytes::hex("00 00 00 07 | 00 | 00 | 00 00 00 02 | 04 3F F0 00 00 00 00 00 00 | 04 40 00 00 00 00 00 00 00");
    InitializeTask task;
    task.fromByteArray(body);
    const QMap<quint8, float>& factors = task.hardwareIdentifiersAssignedFactors();
    QCOMPARE(factors.size(), 2);
    // Looking up a repeated key gives the pair read last.
    QCOMPARE(factors.value(4), 2.0f);
    // Among equal keys the latest comes first, so 1.0 followed by 2.0 on the wire is listed as
    // 2.0, 1.0.
    QCOMPARE(factors.values(), (QList<float>{2.0f, 1.0f}));
    QCOMPARE(factors.first(), 2.0f);
    // Written from the last entry down, the pair travels in the order it came.
    QCOMPARE(Bytes::show(task.toByteArray()), Bytes::show(body));

    // The same rule with text keys: "T" arrives first as (true, 1), then as (false, 2), and the
    // lookup returns the second.
    const auto report = decoded<FindReport>(
        "00 00 00 07 | 00 00 00 00 | 00 00 00 02 | 00 00 00 02 00 54 | 01 00 01 | 00 00 00 02 00 54 | 00 00 02");
    QCOMPARE(report.devicesNamesStatesFirmwares().size(), 2);
    QCOMPARE(report.devicesNamesStatesFirmwares().value(QStringLiteral("T")), qMakePair(false, quint16(2)));
}

// The flag byte 02 is read as true and written back as 01, so such a body does not come back byte
// for byte. The following byte 05 must still land in the hub field.
void RecordDecodingTest::anyNonZeroByteIsTrue()
{
    FindTask task;
    task.fromByteArray(Bytes::hex("00 00 00 07 | 02 | 05"));
    QCOMPARE(task.plus(), true);
    QCOMPARE(task.hub(), quint8(5));
    QCOMPARE(Bytes::show(task.toByteArray()), Bytes::show(Bytes::hex("00 00 00 07 | 01 | 05")));
}

// Decoding does not check an enumeration's range. 00 00 00 11 comes back as 17 and FF FF FF FB as
// -5, so whoever uses the value has to refuse unknown numbers. The casts to qint32 compare plain
// numbers.
void RecordDecodingTest::enumerationsTravelUnchanged()
{
    QCOMPARE(qint32(decoded<LabTask>("00 00 00 07 | 00 00 00 11").test()), 17);
    QCOMPARE(qint32(decoded<LabTask>("00 00 00 07 | 00 00 00 00").test()), 0);
    QCOMPARE(qint32(decoded<StandTask>("00 00 00 07 | FF FF FF FB").test()), -5);
    QCOMPARE(qint32(decoded<EngineTask>("00 00 00 07 | 7F FF FF FF").ex()), 0x7FFFFFFF);
}

void RecordDecodingTest::oddStringCount()
{
    // The string's bytes stay unread: the next field starts right after the count.
    const auto report = decoded<StandReport>("00 00 00 07 | 00 00 00 00 | 01 | 00 00 00 03 | 40 29 00 00 00 00 00 00");
    QCOMPARE(report.ok(), true);
    // A malformed string comes out null, while a string missing at the end of the body comes out
    // empty.
    QVERIFY(report.text().isNull());
    // The eight bytes after the count 3 are 12.5 as a double. If the reader skipped three bytes
    // for the string, this value would be wrong.
    QCOMPARE(report.resistance(), 12.5f);
}

void RecordDecodingTest::oddStringCountInsideALog()
{
    // The failed log comes out empty; a later container still reads in full, from a clean status.
    const auto report = decoded<SpReport>(
        "00 00 00 07 | 00 00 00 01 | 00 00 00 03 | 00 02 | 00 00 00 01 | 03 | 00 00 00 01 | 3F F0 00 00 00 00 00 00");
    // The log announces one line, whose count 3 is odd and so can't be whole two-byte characters.
    // The bytes 00 02 right after that count are already the sample number.
    QVERIFY(report.records().isEmpty());
    QCOMPARE(report.samples(), quint16(2));
    // One channel, number 3, with the single sample 1.0. If the log's failure stayed in the
    // stream's status, this map would come out empty.
    QCOMPARE(report.channelsInputVoltageSamples(), (QMap<quint8, QVector<float>>{{3, {1.0f}}}));
}

// HubsTask needs five bytes. The four behind them are neither an error nor kept: encoding gives
// the five bytes again.
void RecordDecodingTest::extraBytesIgnored()
{
    HubsTask task;
    task.fromByteArray(Bytes::hex("00 00 00 07 | 03 | DE AD BE EF"));
    QCOMPARE(task.hubs(), quint8(3));
    QCOMPARE(Bytes::show(task.toByteArray()), Bytes::show(Bytes::hex("00 00 00 07 | 03")));
}

// A huge count is put at each kind of container or string in turn, with few or no elements behind
// it. What was decoded ahead of it must survive, and the container itself must come out empty.
void RecordDecodingTest::hostileCount_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<bool>("task");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    // Counts at 2^32 - 16 and at 2^31 - 16: a reader that reserves ahead of the elements dies on the second.
    for (const char* count : {"FF FF FF F0", "7F FF FF F0"}) {
        // Sets the count between the bytes before and after it. The rows that start from eriHead
        // join their parts by hand, as that head is already a byte array.
        const auto hex = [count](const char* before, const char* after = "") {
            return Bytes::hex(before) + Bytes::hex(count) + Bytes::hex(after);
        };
        // The 13 bytes ahead of the report's containers: identifier, empty log, and the numbers 5,
        // 3 and 1, which are not zero so that their survival shows.
        const QByteArray eriHead = Bytes::hex("00 00 00 2A | 00 00 00 00 | 05 | 00 03 | 00 01");
        // Eight containers follow the head; empty, each is a zero count of four bytes.
        const QByteArray eriEmpty = eriHead + QByteArray(32, '\0');
        QTest::addRow("log lines, %s", count)
            << quint8(1) << false << hex("00 00 00 2A") << Bytes::hex("00 00 00 2A | 00 00 00 00 | 00 00 00 00");
        QTest::addRow("string in the log, %s", count) << quint8(1) << false << hex("00 00 00 2A | 00 00 00 01")
                                                      << Bytes::hex("00 00 00 2A | 00 00 00 00 | 00 00 00 00");
        QTest::addRow("vector of pairs, %s", count) << quint8(8) << true << hex("00 00 00 2A | 00 00 00 01")
                                                    << Bytes::hex("00 00 00 2A | 00 00 00 01") + QByteArray(25, '\0');
        // The zero count passes the first vector, so the large one falls on the second. The two
        // bytes behind it are valid elements but are dropped with the rest.
        QTest::addRow("vector of bytes, %s", count)
            << quint8(8) << true << hex("00 00 00 2A | 00 00 00 01 | 00 00 00 00", "01 02")
            << Bytes::hex("00 00 00 2A | 00 00 00 01") + QByteArray(25, '\0');
        // One complete entry follows the count: channel 0, M at 0:1, N at 0:2. It must not remain
        // in the map.
        QTest::addRow("map of electrode pairs, %s", count)
            << quint8(3) << true << hex("00 00 00 2A | 00 00 00 00", "00 00 01 00 02")
            << Bytes::hex("00 00 00 2A") + QByteArray(9, '\0');
        QTest::addRow("map of factors, %s", count)
            << quint8(7) << true << hex("00 00 00 2A | 01 | 01") << Bytes::hex("00 00 00 2A | 01 | 01 | 00 00 00 00");
        QTest::addRow("vector of time stamps, %s", count)
            << quint8(3) << false << eriHead + Bytes::hex(count) << eriEmpty;
        // Eight zero bytes are two empty containers, which brings the large count to the third.
        QTest::addRow("list of vectors, %s", count)
            << quint8(3) << false << eriHead + Bytes::hex("00 00 00 00 00 00 00 00") + Bytes::hex(count) << eriEmpty;
        // The outer list holds one element, and the large count belongs to the vector inside it.
        QTest::addRow("vector inside a list, %s", count)
            << quint8(3) << false << eriHead + Bytes::hex("00 00 00 00 00 00 00 00 | 00 00 00 01") + Bytes::hex(count)
            << eriEmpty;
        // 24 zero bytes pass six empty containers. The seventh is a map with one entry, key 0,
        // whose list has the large count.
        QTest::addRow("list inside a map, %s", count)
            << quint8(3) << false << eriHead + QByteArray(24, '\0') + Bytes::hex("00 00 00 01 | 00") + Bytes::hex(count)
            << eriEmpty;
        // The large count is inside the data of hub 0. Its failure removes the whole hub entry, so
        // the report's map is empty.
        QTest::addRow("set inside sensors data, %s", count)
            << quint8(10) << false << hex("00 00 00 2A | 00 00 00 00 | 00 00 00 01 | 00")
            << Bytes::hex("00 00 00 2A | 00 00 00 00 | 00 00 00 00");
        QTest::addRow("map of module names, %s", count) << quint8(5) << false << hex("00 00 00 2A | 00 00 00 00")
                                                        << Bytes::hex("00 00 00 2A | 00 00 00 00 | 00 00 00 00");
        // The sample number 2 stands before the map and is kept, although no channel is left.
        QTest::addRow("map of channel samples, %s", count)
            << quint8(12) << false << hex("00 00 00 2A | 00 00 00 00 | 00 02")
            << Bytes::hex("00 00 00 2A | 00 00 00 00 | 00 02 | 00 00 00 00");
        // A byte array or string cut short comes out null, as Qt reads it.
        QTest::addRow("byte array, %s", count) << quint8(1) << true << hex("00 00 00 2A", "41 42")
                                               << Bytes::hex("00 00 00 2A | FF FF FF FF | 00 00 00 00 | 00 00");
        QTest::addRow("string, %s", count) << quint8(1) << false << hex("00 00 00 2A | 00 00 00 00", "00 41")
                                           << Bytes::hex("00 00 00 2A | 00 00 00 00 | FF FF FF FF");
    }
}

void RecordDecodingTest::hostileCount()
{
    QFETCH(quint8, code);
    QFETCH(bool, task);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    const std::unique_ptr<TaskReport> record
        = task ? std::unique_ptr<TaskReport>(Tasks::create(code)) : std::unique_ptr<TaskReport>(Reports::create(code));

    // Taken after the record and the row's data exist, so their memory does not count as growth
    // caused by decoding.
    const long residentBefore = maximumResidentKilobytes();
    QElapsedTimer timer;
    timer.start();
    record->fromByteArray(body);
    const qint64 elapsed = timer.elapsed();
    // Read before the record is encoded for the comparison, so the figure covers the decoding.
    const long grown = maximumResidentKilobytes() - residentBefore;

    QVERIFY2(elapsed < 250, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    // Reserving for the smaller count, about 2^31 elements, would take some 2 GiB even at one byte
    // each, far above the 32 MiB allowed here.
    QVERIFY2(grown < 32 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(grown)));
    QCOMPARE(Bytes::show(record->toByteArray()), Bytes::show(expected));
}

QTEST_APPLESS_MAIN(RecordDecodingTest)
#include "RecordDecodingTest.moc"
