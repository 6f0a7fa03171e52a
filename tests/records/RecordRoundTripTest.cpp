// Every task and report class through a real body and back: the decoded record holds the same fields,
// and encoding it again gives the same bytes.

#include "RecordSamples.h"

#include "Bytes.h"

#include <QSet>
#include <QTest>

class RecordRoundTripTest : public QObject
{
    Q_OBJECT

private slots:
    void everyClassHasASample();
    void roundTrip_data();
    void roundTrip();
};

// Tasks and reports use the same code numbers, so their codes are gathered in separate sets. Code
// 4 is expected among the reports only.
void RecordRoundTripTest::everyClassHasASample()
{
    QSet<quint8> taskCodes;
    QSet<quint8> reportCodes;
    for (const RecordSample& sample : RecordSamples::all())
        (sample.task ? taskCodes : reportCodes).insert(sample.record->code());
    QCOMPARE(taskCodes, (QSet<quint8>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    QCOMPARE(reportCodes, (QSet<quint8>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

void RecordRoundTripTest::roundTrip_data()
{
    QTest::addColumn<int>("index");
    const QVector<RecordSample> samples = RecordSamples::all();
    for (int i = 0; i < samples.size(); ++i)
        QTest::newRow(qPrintable(samples[i].name)) << i;
}

void RecordRoundTripTest::roundTrip()
{
    QFETCH(int, index);
    const RecordSample sample = RecordSamples::all().at(index);
    const QByteArray body = sample.record->toByteArray();

    const std::unique_ptr<TaskReport> decoded = RecordSamples::create(sample);
    QVERIFY(decoded != nullptr);
    decoded->fromByteArray(body);

    // The fields are compared before the bytes, because a field left out by both encoding and
    // decoding would still give two equal bodies.
    QVERIFY(sample.sameFields(*decoded));
    QCOMPARE(Bytes::show(decoded->toByteArray()), Bytes::show(body));
}

// The test needs no application object. The moc output is included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_APPLESS_MAIN(RecordRoundTripTest)
#include "RecordRoundTripTest.moc"
