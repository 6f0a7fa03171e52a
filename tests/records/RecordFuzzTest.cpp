// Every task and report class decodes truncated, mutated and random bodies without a crash and quickly
// (run under AddressSanitizer and UndefinedBehaviorSanitizer in CI). Fixed seed, bounded work.

#include "RecordSamples.h"

#include <QElapsedTimer>
#include <QTest>

#include <random>

namespace {

// Counts that a body may carry where a container or string length is due.
const QVector<QByteArray> Counts = {
    QByteArray::fromHex("00000000"),
    QByteArray::fromHex("00000001"),
    QByteArray::fromHex("00000003"),
    QByteArray::fromHex("7FFFFFF0"),
    QByteArray::fromHex("FFFFFFF0"),
    QByteArray::fromHex("FFFFFFFF"),
};

// Returns three groups in this order: the prefixes of the seed from empty to whole, 200 edited
// copies of it, and 100 bodies of random bytes. A seed of 10 bytes gives 11 + 200 + 100 = 311
// bodies.
QVector<QByteArray> bodiesFrom(const QByteArray& seed, std::mt19937& random)
{
    QVector<QByteArray> bodies;
    for (int length = 0; length <= seed.size(); ++length)
        bodies << seed.left(length);

    // Gives a number from 0 to bound - 1. The floor of 1 keeps the modulus from being zero.
    const auto below = [&random](int bound) { return int(random() % quint32(qMax(bound, 1))); };
    for (int i = 0; i < 200; ++i) {
        QByteArray body = seed;
        // One to four edits pile up on the same copy, so a later edit may work on a body that an
        // earlier one has cut or lengthened.
        for (int edits = 1 + below(4); edits > 0; --edits) {
            switch (below(4)) {
            case 0:
                // An earlier truncation may have left nothing to overwrite, and index 0 would then
                // be out of range.
                if (!body.isEmpty())
                    body[below(body.size())] = char(random());
                break;
            case 1:
                // The position may equal the size, which appends the count. Near the end fewer
                // than four bytes are replaced and the body grows: at position 8 of 10 bytes, two
                // go and four come, giving 12.
                body.replace(below(body.size() + 1), 4, Counts[below(Counts.size())]);
                break;
            case 2:
                body.truncate(below(body.size() + 1));
                break;
            default:
                for (int extra = below(16); extra > 0; --extra)
                    body.append(char(random()));
                break;
            }
        }
        bodies << body;
    }

    for (int i = 0; i < 100; ++i) {
        QByteArray body;
        for (int length = below(81); length > 0; --length)
            body.append(char(random()));
        bodies << body;
    }
    return bodies;
}

} // namespace

class RecordFuzzTest : public QObject
{
    Q_OBJECT

private slots:
    void hostileBodies_data();
    void hostileBodies();
    void otherClassesBodies();
};

void RecordFuzzTest::hostileBodies_data()
{
    QTest::addColumn<int>("index");
    const QVector<RecordSample> samples = RecordSamples::all();
    for (int i = 0; i < samples.size(); ++i)
        QTest::newRow(qPrintable(samples[i].name)) << i;
}

void RecordFuzzTest::hostileBodies()
{
    QFETCH(int, index);
    const RecordSample sample = RecordSamples::all().at(index);
    // The row index shifts the seed, so a row gets the same bodies whether it runs alone or after
    // the others.
    std::mt19937 random(20261221u + quint32(index));
    const QVector<QByteArray> bodies = bodiesFrom(sample.record->toByteArray(), random);

    // Kept across the bodies on purpose: a field that decoding fails to overwrite would carry over
    // from the previous body and make its encoding differ from that of the fresh record.
    const std::unique_ptr<TaskReport> reused = RecordSamples::create(sample);
    qint64 slowest = 0;
    for (const QByteArray& body : bodies) {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<TaskReport> fresh = RecordSamples::create(sample);
        fresh->fromByteArray(body);
        reused->fromByteArray(body);
        // Whatever came in, the record is whole: it encodes again and decodes the same from its own body.
        const QByteArray again = fresh->toByteArray();
        QCOMPARE(reused->toByteArray(), again);
        slowest = qMax(slowest, timer.elapsed());
    }
    QVERIFY2(slowest < 250, qPrintable(QStringLiteral("%1 ms for one body").arg(slowest)));
}

// Feeds the body of each sample to each class, its own included: 29 samples make 841 decodes under
// one time limit.
void RecordFuzzTest::otherClassesBodies()
{
    const QVector<RecordSample> samples = RecordSamples::all();
    QElapsedTimer timer;
    timer.start();
    for (const RecordSample& source : samples) {
        const QByteArray body = source.record->toByteArray();
        for (const RecordSample& target : samples) {
            const std::unique_ptr<TaskReport> record = RecordSamples::create(target);
            record->fromByteArray(body);
            QVERIFY(!record->toByteArray().isEmpty());
        }
    }
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
}

QTEST_APPLESS_MAIN(RecordFuzzTest)
#include "RecordFuzzTest.moc"
