// Sample collections of one acquisition: fixed receivers, completeness and the placeholder of an empty acquisition.

#include "hardware/Functions.h"
#include "hardware/ReceiversData.h"

#include <QtTest>

namespace {

// Left in the out-argument by full() when it has nothing to report.
constexpr quint8 Untouched = 200;

} // namespace

// Checks how samples are collected per receiver, when a collection counts as complete and which
// receiver is reported when it does not. Each test builds its own ReceiversData from the receiver
// identifiers and the number of samples expected from each, feeds it through addReceiverDatum(),
// then reads it back through full() and receiverData(). The out-argument is preset to Untouched
// before full() is called, so a test can tell a reported identifier from an argument left alone.
class ReceiversDataTest : public QObject
{
    Q_OBJECT

private slots:
    void oneReceiver();
    void noSamplesExpected();
    // QtTest pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there.
    void full_data();
    void full();
    void emptyCollectionIsFull();
    void foreignReceiverIsRefused_data();
    void foreignReceiverIsRefused();
    void unknownReceiverHasNoData();
    void appendingDoesNotReallocate();
};

void ReceiversDataTest::oneReceiver()
{
    ReceiversData data(quint8(4), 2);
    quint8 hardwareIdentifier = Untouched;
    QVERIFY(!data.full(hardwareIdentifier));
    QCOMPARE(hardwareIdentifier, quint8(4));
    data.addReceiverDatum(4, 1.5f);
    data.addReceiverDatum(4, -2.5f);
    hardwareIdentifier = Untouched;
    QVERIFY(data.full(hardwareIdentifier));
    QCOMPARE(hardwareIdentifier, Untouched);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    QCOMPARE(data.receiverData(4), (QVector<float>{1.5f, -2.5f}));
}

// With zero samples expected, each receiver starts with a single 0.0f, so averaging has a value to
// work on. That one value differs from the expected count of zero, so the collection is not full.
void ReceiversDataTest::noSamplesExpected()
{
    ReceiversData data(QSet<quint8>{4, 5}, 0);
    for (quint8 receiver : {quint8(4), quint8(5)}) {
        QCOMPARE(data.receiverData(receiver), QVector<float>{0.0f});
        QCOMPARE(Functions::average(data.receiverData(receiver)), 0.0f);
    }
    quint8 hardwareIdentifier = Untouched;
    QVERIFY(!data.full(hardwareIdentifier));
    QCOMPARE(hardwareIdentifier, quint8(4));
}

void ReceiversDataTest::full_data()
{
    // Samples delivered by receivers 4, 5 and 7, three expected from each.
    QTest::addColumn<int>("samples4");
    QTest::addColumn<int>("samples5");
    QTest::addColumn<int>("samples7");
    QTest::addColumn<bool>("full");
    QTest::addColumn<quint8>("reported");
    // Complete means exactly three samples from each receiver: a surplus counts as incomplete too.
    // The reported receiver is the lowest identifier whose count is off, so with 2, 4 and 3
    // samples it is 4, not 5.
    QTest::newRow("all complete") << 3 << 3 << 3 << true << Untouched;
    QTest::newRow("4 and 5 short, 7 complete") << 1 << 2 << 3 << false << quint8(4);
    QTest::newRow("only 7 short") << 3 << 3 << 0 << false << quint8(7);
    QTest::newRow("one too many from 4") << 4 << 3 << 3 << false << quint8(4);
    QTest::newRow("one too many from 5") << 3 << 4 << 3 << false << quint8(5);
    QTest::newRow("4 short, 5 over") << 2 << 4 << 3 << false << quint8(4);
    QTest::newRow("none yet") << 0 << 0 << 0 << false << quint8(4);
}

void ReceiversDataTest::full()
{
    QFETCH(int, samples4);
    QFETCH(int, samples5);
    QFETCH(int, samples7);
    QFETCH(bool, full);
    QFETCH(quint8, reported);
    // QSet has no defined order, so the lowest identifier has to be reported whatever order the
    // receivers are stored in.
    ReceiversData data(QSet<quint8>{7, 5, 4}, 3);
    for (int sample = 0; sample < samples4; ++sample)
        data.addReceiverDatum(4, float(sample));
    for (int sample = 0; sample < samples5; ++sample)
        data.addReceiverDatum(5, float(sample));
    for (int sample = 0; sample < samples7; ++sample)
        data.addReceiverDatum(7, float(sample));
    quint8 hardwareIdentifier = Untouched;
    QCOMPARE(data.full(hardwareIdentifier), full);
    // Compared only after the call to full() above, which may have changed it.
    QCOMPARE(hardwareIdentifier, reported);
    // Surplus samples are kept, not dropped: four delivered by receiver 4 give a size of four.
    QCOMPARE(data.receiverData(4).size(), samples4);
    QCOMPARE(data.receiverData(5).size(), samples5);
    QCOMPARE(data.receiverData(7).size(), samples7);
}

void ReceiversDataTest::emptyCollectionIsFull()
{
    // No receiver can fall short here, so the expected count of 10 has no effect.
    const ReceiversData data(QSet<quint8>{}, 10);
    quint8 hardwareIdentifier = Untouched;
    QVERIFY(data.full(hardwareIdentifier));
    QCOMPARE(hardwareIdentifier, Untouched);
}

void ReceiversDataTest::foreignReceiverIsRefused_data()
{
    QTest::addColumn<quint8>("hardwareIdentifier");
    QTest::addColumn<QString>("warning");
    QTest::newRow("0x05") << quint8(5)
                          << "ReceiversData::addReceiverDatum, hardwareIdentifier == 0x05, "
                             "!m_receiversData.contains(hardwareIdentifier)";
    QTest::newRow("0xff") << quint8(255)
                          << "ReceiversData::addReceiverDatum, hardwareIdentifier == 0xff, "
                             "!m_receiversData.contains(hardwareIdentifier)";
}

void ReceiversDataTest::foreignReceiverIsRefused()
{
    QFETCH(quint8, hardwareIdentifier);
    QFETCH(QString, warning);
    ReceiversData data(QSet<quint8>{4, 6}, 1);
    // Must come before the call that warns. The text has to match exactly, and the test fails if
    // the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    data.addReceiverDatum(hardwareIdentifier, 1.0f);
    QVERIFY(data.receiverData(hardwareIdentifier).isEmpty());

    // The acquisition goes on with its own receivers.
    data.addReceiverDatum(4, 2.0f);
    data.addReceiverDatum(6, 3.0f);
    quint8 reported = Untouched;
    // The refused sample neither counts towards completeness nor blocks it.
    QVERIFY(data.full(reported));
}

void ReceiversDataTest::unknownReceiverHasNoData()
{
    const ReceiversData data(quint8(4), 0);
    // Receiver 4 holds the 0.0f placeholder here, but an unknown receiver gets an empty vector
    // instead.
    QVERIFY(data.receiverData(5).isEmpty());
}

void ReceiversDataTest::appendingDoesNotReallocate()
{
    ReceiversData data(quint8(9), 500);
    // Has to be a reference to the stored vector. A copy would share its buffer only until the
    // next append, then stay behind at its old size.
    const QVector<float>& samples = data.receiverData(9);
    QVERIFY(samples.capacity() >= 500);
    data.addReceiverDatum(9, 0.0f);
    const float* storage = samples.constData();
    // Starts at 1 because sample 0 is already in, which makes exactly 500 samples, the number
    // expected.
    for (int sample = 1; sample < 500; ++sample)
        data.addReceiverDatum(9, float(sample));
    QCOMPARE(samples.constData(), storage);
    QCOMPARE(samples.size(), 500);
    QCOMPARE(samples.last(), 499.0f);
}

QTEST_GUILESS_MAIN(ReceiversDataTest)
#include "ReceiversDataTest.moc"
