// Electrode positions, supply readings, the report reset rules, and the factories with the codes and
// time-outs of every class.

#include "RecordSamples.h"

#include "records/HubElectrode.h"
#include "records/LabReport.h"
#include "records/Reports.h"
#include "records/SensorsData.h"
#include "records/StandReport.h"
#include "records/Stream.h"
#include "records/Tasks.h"

#include "Bytes.h"

#include <QTest>

// QTest can hold a HubElectrode in a data column only if the type is known to the meta-type
// system, and the declaration has to come before the first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(HubElectrode)

class RecordValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void hubElectrodeEquality_data();
    void hubElectrodeEquality();
    void hubElectrodeText_data();
    void hubElectrodeText();
    void hubElectrodeRead();
    void sensorsDataSetters();
    void sensorsDataRead_data();
    void sensorsDataRead();
    void reportReset_data();
    void reportReset();
    void resetKeepsVerdict();
    void taskFactory();
    void reportFactory();
};

// The unequal rows differ in one part only, so a comparison that ignored the hub or the electrode
// would fail. The last row fixes the default position as hub 0, electrode 0.
void RecordValuesTest::hubElectrodeEquality_data()
{
    QTest::addColumn<HubElectrode>("left");
    QTest::addColumn<HubElectrode>("right");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << HubElectrode(0, 7) << HubElectrode(0, 7) << true;
    QTest::newRow("other hub") << HubElectrode(0, 7) << HubElectrode(1, 7) << false;
    QTest::newRow("other electrode") << HubElectrode(0, 7) << HubElectrode(0, 8) << false;
    QTest::newRow("default") << HubElectrode() << HubElectrode(0, 0) << true;
}

void RecordValuesTest::hubElectrodeEquality()
{
    QFETCH(HubElectrode, left);
    QFETCH(HubElectrode, right);
    QFETCH(bool, equal);
    QCOMPARE(left == right, equal);
    // Checked as well as ==, so that the two operators stay exact opposites.
    QCOMPARE(left != right, !equal);
}

// The extended text puts the hub, counted from one, before the electrode, which is printed as
// stored: hub 0, electrode 7 gives 1:7. Hub 255 must give 256, so the addition may not wrap around
// in eight bits.
void RecordValuesTest::hubElectrodeText_data()
{
    QTest::addColumn<HubElectrode>("hubElectrode");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("text");
    QTest::newRow("0:7 extended") << HubElectrode(0, 7) << true << "1:7";
    QTest::newRow("0:7") << HubElectrode(0, 7) << false << "7";
    QTest::newRow("1:24 extended") << HubElectrode(1, 24) << true << "2:24";
    QTest::newRow("1:24") << HubElectrode(1, 24) << false << "24";
    QTest::newRow("255:255 extended") << HubElectrode(255, 255) << true << "256:255";
}

void RecordValuesTest::hubElectrodeText()
{
    QFETCH(HubElectrode, hubElectrode);
    QFETCH(bool, extended);
    QFETCH(QString, text);
    QCOMPARE(hubElectrode.toString(extended), text);
}

void RecordValuesTest::hubElectrodeRead()
{
    // Starts from values that differ from the encoded ones, so both parts must really be read:
    // first the hub, 02, then the electrode, 1E, which is 30.
    HubElectrode hubElectrode(9, 9);
    Stream::decode(Bytes::hex("02 1E"), hubElectrode);
    QCOMPARE(hubElectrode.hub(), quint8(2));
    QCOMPARE(hubElectrode.electrode(), quint8(30));
    hubElectrode.setHub(4);
    hubElectrode.setElectrode(49);
    QCOMPARE(hubElectrode, HubElectrode(4, 49));
}

// Each setter stores its value and adds its id to the set: 0 for the external supply, 1 for the
// internal supply, 2 for the breaker and 3 for the battery charge.
void RecordValuesTest::sensorsDataSetters()
{
    SensorsData data;
    QVERIFY(data.sensors().isEmpty());

    data.setCircuitBreaker(true);
    QCOMPARE(data.sensors(), QSet<quint8>{2});
    QCOMPARE(data.circuitBreaker(), true);
    QCOMPARE(data.externalSupplyVoltage(), 0.0f);
    QCOMPARE(data.internalSupplyVoltage(), 0.0f);

    data.setExternalSupplyVoltage(12000.0f);
    // Setting a value twice replaces it and leaves its id in the set once.
    data.setExternalSupplyVoltage(12500.0f);
    QCOMPARE(data.sensors(), (QSet<quint8>{0, 2}));
    QCOMPARE(data.externalSupplyVoltage(), 12500.0f);

    data.setInternalSupplyVoltage(11000.0f);
    // The id is added even for false, so the set tells that a reading exists and not what it is.
    data.setBatteryCharge(false);
    QCOMPARE(data.sensors(), (QSet<quint8>{0, 1, 2, 3}));

    // Replacing the set leaves the stored values alone, including those whose ids are no longer in
    // it.
    data.setSensors({1});
    QCOMPARE(data.sensors(), QSet<quint8>{1});
    QCOMPARE(data.externalSupplyVoltage(), 12500.0f);
    QCOMPARE(data.internalSupplyVoltage(), 11000.0f);
    QCOMPARE(data.circuitBreaker(), true);
}

// The body is a four-byte count, one byte per sensor id, two supply voltages of eight bytes each
// and two one-byte flags. 40 29 followed by six zero bytes is 12.5 as a big-endian double.
void RecordValuesTest::sensorsDataRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSet<quint8>>("sensors");
    QTest::addColumn<float>("external");
    QTest::addColumn<bool>("breaker");
    // The values are read whether or not the set names them: no ids here, yet 12.5 and a true
    // breaker come through.
    QTest::newRow("empty set, values present")
        << Bytes::hex("00 00 00 00 | 40 29 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 01 | 00") << QSet<quint8>{}
        << 12.5f << true;
    // An id outside 0 to 3, here 7, is kept in the set and does not disturb the fields after it.
    QTest::newRow("foreign id") << Bytes::hex(
        "00 00 00 02 | 07 | 02 | 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 01 | 00")
                                << QSet<quint8>{2, 7} << 0.0f << true;
    QTest::newRow("nothing") << QByteArray() << QSet<quint8>{} << 0.0f << false;
}

void RecordValuesTest::sensorsDataRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSet<quint8>, sensors);
    QFETCH(float, external);
    QFETCH(bool, breaker);
    SensorsData data;
    // These two values are set beforehand and must be gone after decoding, even when the input is
    // empty.
    data.setInternalSupplyVoltage(1.0f);
    data.setBatteryCharge(true);
    Stream::decode(bytes, data);
    QCOMPARE(data.sensors(), sensors);
    QCOMPARE(data.externalSupplyVoltage(), external);
    QCOMPARE(data.internalSupplyVoltage(), 0.0f);
    QCOMPARE(data.circuitBreaker(), breaker);
    QCOMPARE(data.batteryCharge(), false);
}

void RecordValuesTest::reportReset_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("afterReset");
    // Expected body after the identifier. The first four bytes are the count of the emptied log;
    // further zero counts are empty containers, and FF FF FF FF is a null string. The 41 bytes of
    // EriReport are the log count, eight empty containers of four bytes and five bytes for its
    // three numbers. LabReport and StandReport keep the 01 of their verdict, and StandReport also
    // its 12.5.
    const QMap<QString, QByteArray> afterIdentifier = {
        {"CancelReport", Bytes::hex("00 00 00 00")},
        {"CommandReport", Bytes::hex("00 00 00 00 | FF FF FF FF")},
        {"EngineReport", Bytes::hex("00 00 00 00")},
        {"EriReport", QByteArray(41, '\0')},
        {"ErrorReport", Bytes::hex("00 00 00 00 | FF FF FF FF")},
        {"FindReport", Bytes::hex("00 00 00 00 | 00 00 00 00")},
        {"HubsReport", Bytes::hex("00 00 00 00")},
        {"InitializeReport", Bytes::hex("00 00 00 00 | FF FF FF FF")},
        {"LabReport", Bytes::hex("00 00 00 00 | 01 | 00 00 00 00 | FF FF FF FF")},
        {"ResistanceReport", Bytes::hex("00 00 00 00 | 00 00 00 00 00 00 00 00")},
        {"SensorsReport", Bytes::hex("00 00 00 00 | 00 00 00 00")},
        {"SettingsReport", Bytes::hex("00 00 00 00")},
        {"SpReport", Bytes::hex("00 00 00 00 | 00 00 | 00 00 00 00")},
        {"HiddenReport", Bytes::hex("00 00 00 00 | 00 00 00 00 00 00 00 00")},
        {"StandReport", Bytes::hex("00 00 00 00 | 01 | FF FF FF FF | 40 29 00 00 00 00 00 00")},
    };
    const QVector<RecordSample> samples = RecordSamples::all();
    for (int i = 0; i < samples.size(); ++i) {
        if (samples[i].task)
            continue;
        QVERIFY2(afterIdentifier.contains(samples[i].name), qPrintable(samples[i].name));
        // A body starts with the four-byte identifier, which reset must keep, so it is copied from
        // the sample.
        const QByteArray identifier = samples[i].record->toByteArray().left(4);
        QTest::newRow(qPrintable(samples[i].name)) << i << identifier + afterIdentifier.value(samples[i].name);
    }
}

void RecordValuesTest::reportReset()
{
    QFETCH(int, index);
    QFETCH(QByteArray, afterReset);
    const RecordSample sample = RecordSamples::all().at(index);
    const std::unique_ptr<Report> report = Reports::create(sample.record->code());
    report->fromByteArray(sample.record->toByteArray());
    // Makes sure there is a log to clear, otherwise the check after reset would prove nothing.
    QVERIFY(!report->records().isEmpty());
    report->reset();
    QCOMPARE(report->identifier(), sample.record->identifier());
    QVERIFY(report->records().isEmpty());
    QCOMPARE(Bytes::show(report->toByteArray()), Bytes::show(afterReset));
}

void RecordValuesTest::resetKeepsVerdict()
{
    LabReport lab;
    lab.setOk(true);
    lab.reset();
    QCOMPARE(lab.ok(), true);

    StandReport stand;
    stand.setIdentifier(9);
    stand.setOk(true);
    stand.setResistance(12.5f);
    stand.setText(QStringLiteral("OK"));
    stand.reset();
    QCOMPARE(stand.identifier(), quint32(9));
    QCOMPARE(stand.ok(), true);
    QCOMPARE(stand.resistance(), 12.5f);
    // The text must be null and not merely empty, since the two are encoded differently: FF FF FF
    // FF against a length of zero.
    QVERIFY(stand.text().isNull());
}

void RecordValuesTest::taskFactory()
{
    // Code, then timeout; code 4 and 15 to 255 have no task.
    const QMap<int, int> timeouts = {{0, 5000}, {1, 5000}, {2, 0}, {3, 0}, {5, 5000}, {6, 5000}, {7, 5000}, {8, 0},
        {9, 5000}, {10, 5000}, {11, 5000}, {12, 0}, {13, 0}, {14, 0}};
    // The counter is an int because a quint8 would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        const std::unique_ptr<Task> task = Tasks::create(quint8(code));
        // Fails both when a listed code has no task and when an unlisted one has.
        QVERIFY2((task != nullptr) == timeouts.contains(code), qPrintable(QString::number(code)));
        if (task == nullptr)
            continue;
        QCOMPARE(int(task->code()), code);
        QCOMPARE(task->timeout(), timeouts.value(code));
        QCOMPARE(task->identifier(), quint32(0));
    }
}

void RecordValuesTest::reportFactory()
{
    for (int code = 0; code < 256; ++code) {
        const std::unique_ptr<Report> report = Reports::create(quint8(code));
        // Reports have no gap in their codes: 0 to 14 must give an object and 15 to 255 null.
        QVERIFY2((report != nullptr) == (code < 15), qPrintable(QString::number(code)));
        if (report == nullptr)
            continue;
        QCOMPARE(int(report->code()), code);
        QCOMPARE(report->identifier(), quint32(0));
        QVERIFY(report->records().isEmpty());
    }
}

QTEST_APPLESS_MAIN(RecordValuesTest)
#include "RecordValuesTest.moc"
