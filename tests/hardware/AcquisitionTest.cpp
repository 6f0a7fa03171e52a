// One acquisition on the bus: the simulated receivers' samples after RStart (count, period, values, faults,
// the sample source) and what rxGet makes of them: raw or converted values, completion, the time-out text
// and the frames it ignores.

#include "SystemBench.h"
#include "ProbeThread.h"

#include "hardware/Assistant.h"
#include "hardware/Factors.h"
#include "hardware/ReceiversData.h"
#include "hardware/Settings.h"

#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

using namespace SimCodes;

// The text rxGet is expected to leave after t milliseconds; receiver is the whole last line, or
// "[1] Unknown" when no sample came. In the texts expected below the number is the identifier
// minus four: 7 is #03 and 11 is #07.
QString timeOut(int t, const char* receiver)
{
    return QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == %1, time.elapsed() >= t\n%2")
        .arg(t)
        .arg(QLatin1String(receiver));
}

QCanBusFrame frame(quint32 identifier, const QByteArray& data)
{
    return QCanBusFrame(identifier, data);
}

} // namespace

// The tests share one bench and one bus connection, so init has to undo what the previous test set
// up.
class AcquisitionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void samplesKeepTheirPeriod_data();
    void samplesKeepTheirPeriod();
    void convertedSamples();
    void rawValuesAreSigned24Bit();
    void missingSampleTimesOut();
    void extraSampleIsNeverComplete();
    void missingFactorFailsAtOnce();
    void noFrameNamesUnknown();
    void foreignFramesAreIgnored();
    void sampleSourceSeesTheSetup();
    void rStopEndsTheSamples();

private:
    // Switches the receivers on, starts n samples and collects them into data.
    bool acquire(const QSet<quint8>& receivers, quint16 samples, bool convert, ReceiversData& data, quint16 t,
                 ProbeThread::Steps before = {});

    // Must stay declared before the two references below, which are initialised from it.
    SystemBench m_bench;
    ModuleSim& m_sim = m_bench.sim();
    BusHarness& m_harness = m_bench.harness();
    // This and m_elapsed are written by acquire only and are not cleared by init: read them after
    // an acquire whose probe ran.
    QString m_error;
    double m_elapsed = 0;
};

// A failure here makes Qt Test skip the tests, which would have no bus to work on.
void AcquisitionTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
    QVERIFY(m_bench.connectHarness());
}

// Runs before each test and each data row. The factor 1.0 lets a converted value equal the raw one
// until a test adds another factor.
void AcquisitionTest::init()
{
    m_sim.reset();
    m_harness.clear();
    Settings::instance()->setSixtySamplesPerSecond(false);
    Factors::instance()->clearHardwareIdentifiersFactors();
    for (const quint8 receiver : Assistant::receiversHardwareIdentifiers())
        Factors::instance()->addHardwareIdentifierFactor(receiver, 1.0f);
}

// Runs all steps in one worker; the first that fails ends the chain and gives the result, and an
// empty before is skipped. False also comes back when the harness could not run the probe, and
// then m_error and m_elapsed keep their former values.
bool AcquisitionTest::acquire(const QSet<quint8>& receivers, quint16 samples, bool convert, ReceiversData& data,
                              quint16 t, ProbeThread::Steps before)
{
    ProbeThread probe([&](ProbeThread& p) {
        return (!before || before(p)) && p.rxSet(receivers, true) && p.rxStart(samples) && p.rxGet(data, t, convert);
    });
    if (!m_harness.run(&probe))
        return false;
    m_error = probe.error();
    // Only the collection's time counts: the steps before it took their own.
    m_elapsed = probe.elapsed();
    return probe.result();
}

void AcquisitionTest::samplesKeepTheirPeriod_data()
{
    QTest::addColumn<bool>("sixty");
    QTest::addColumn<double>("period");

    QTest::newRow("fifty per second") << false << 20.0;
    // 1000 / 60 rounded to three decimals. It is compared with the simulator's period by QCOMPARE,
    // whose tolerance for doubles is far smaller than that rounding, so both sides must use the
    // same figure.
    QTest::newRow("sixty per second") << true << 16.667;
}

void AcquisitionTest::samplesKeepTheirPeriod()
{
    QFETCH(bool, sixty);
    QFETCH(double, period);

    constexpr quint16 Samples = 10;
    Settings::instance()->setSixtySamplesPerSecond(sixty);
    m_sim.receiver(4).setSamples({1, 2, 3});
    m_sim.receiver(9).setSample(-7);
    ReceiversData data(QSet<quint8>{4, 9}, Samples);
    // Passed to acquire as the step before the receivers are switched on, so the rate is set when
    // RStart goes out.
    const auto rate = [sixty](ProbeThread& p) {
        bool changed = false;
        return p.rxRate({4, 9}, sixty, changed);
    };
    QVERIFY(acquire({4, 9}, Samples, false, data, Assistant::measurementTimeout(Samples), rate));
    // The three values repeat: ten samples are three full rounds and one more 1.
    QCOMPARE(data.receiverData(4), (QVector<float>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1}));
    QCOMPARE(data.receiverData(9), QVector<float>(Samples, -7.0f));

    // On the simulator's clock: sample k goes out k + 0.5 periods after the RStart arrived.
    const QList<SimAcquisition> acquisitions = m_sim.acquisitions();
    QCOMPARE(acquisitions.size(), 1);
    const SimAcquisition& acquisition = acquisitions.first();
    QCOMPARE(acquisition.samples, Samples);
    QCOMPARE(acquisition.receivers, (QList<quint8>{4, 9}));
    QCOMPARE(acquisition.periods.value(9), period);
    // A busy machine may hold one back a little, never by half a period; the next is on time again.
    for (const quint8 receiver : {4, 9}) {
        const QList<double> sent = acquisition.sent.value(receiver);
        QCOMPARE(sent.size(), int(Samples));
        QList<double> lateness;
        for (int k = 0; k < sent.size(); ++k) {
            // With a period of 20 ms sample 0 is due at 10 ms and sample 3 at 70 ms, which may go
            // out between 69 and 80 ms.
            const double late = sent[k] - acquisition.start - (k + 0.5) * period;
            QVERIFY2(late > -1 && late < period / 2,
                     qPrintable(QStringLiteral("sample %1 late by %2 ms").arg(k).arg(late)));
            lateness << late;
        }
        std::sort(lateness.begin(), lateness.end());
        // Element 5 of the ten sorted values: below 2 ms means that at least six samples were
        // nearly on time. Single delays pass, a steady lag does not.
        const double median = lateness.at(lateness.size() / 2);
        QVERIFY2(median < 2, qPrintable(QStringLiteral("late by %1 ms for half the samples").arg(median)));
    }

    // Where the worker receives them: one period apart, give or take the bus.
    QList<double> arrivals;
    for (const BusHarness::Arrival& arrival : m_harness.arrivals()) {
        if (arrival.frame.frameId() == 9 && quint8(arrival.frame.payload().at(0)) == Message::RSample)
            arrivals << arrival.time;
    }
    QCOMPARE(arrivals.size(), int(Samples));
    // Neighbours may be 10 to 30 ms apart at 20 ms: one late arrival lengthens the gap before it
    // and shortens the one after.
    for (int k = 1; k < arrivals.size(); ++k) {
        const double spacing = arrivals[k] - arrivals[k - 1];
        QVERIFY2(spacing > period / 2 && spacing < period * 1.5, qPrintable(QStringLiteral("spacing %1 ms").arg(spacing)));
    }
    // Ten arrivals span nine periods, 180 ms at 20 ms each. Delays in between cancel out, so only
    // the first and last arrivals count.
    const double average = (arrivals.last() - arrivals.first()) / (arrivals.size() - 1);
    QVERIFY2(std::abs(average - period) < 2, qPrintable(QStringLiteral("average %1 ms").arg(average)));
}

// Checks the factor and the limit together. Receiver 4 gives 100000 * 0.5 = 50000 and -3 * 0.5 =
// -1.5. Receiver 5 gives 9999 * 2 = 19998, but 10001 is expected as 20000 instead of 20002, and
// likewise below zero. The 50000 shows that this limit does not hold for both receivers alike.
void AcquisitionTest::convertedSamples()
{
    // These two have to win over the 1.0 that init added for the same receivers.
    Factors::instance()->addHardwareIdentifierFactor(4, 0.5f);
    Factors::instance()->addHardwareIdentifierFactor(5, 2.0f);
    m_sim.receiver(4).setSamples({100000, -3});
    m_sim.receiver(5).setSamples({9999, 10001, -10000, -9999});
    ReceiversData data(QSet<quint8>{4, 5}, 4);
    QVERIFY(acquire({4, 5}, 4, true, data, Assistant::measurementTimeout(4)));
    QCOMPARE(data.receiverData(4), (QVector<float>{50000, -1.5f, 50000, -1.5f}));
    QCOMPARE(data.receiverData(5), (QVector<float>{19998, 20000, -20000, -19998}));
    QCOMPARE(m_error, QString());
}

// After the code byte 4a come three bytes, highest first, in two's complement: 7f ff ff is
// 8388607, 80 00 00 is -8388608 and ff ff ff is -1. Receiver 6 checks the decoding with literal
// bytes, receiver 7 with values that the simulator encodes.
void AcquisitionTest::rawValuesAreSigned24Bit()
{
    // The bytes as the receiver sends them, and the simulator's own encoding of the same values.
    m_sim.inject({frame(6, QByteArray("\x4a\x7f\xff\xff", 4)), frame(6, QByteArray("\x4a\x80\x00\x00", 4)),
                  frame(6, QByteArray("\x4a\xff\xff\xff", 4)), frame(6, QByteArray("\x4a\x00\x00\x00", 4))},
                 SimWhen::command(1, 0, Identifier::Broadcast, Command::RStart));
    // 9000000 does not fit into 24 bits and is expected to arrive as the largest value, 8388607.
    m_sim.receiver(7).setSamples({8388607, -8388608, -1, 0, 9000000});
    ReceiversData data(QSet<quint8>{6, 7}, 5);
    // Not done through acquire, which would switch on receiver 6 as well and mix its own samples
    // with the injected ones.
    ProbeThread probe([&](ProbeThread& p) {
        // Receiver 6 sends nothing of its own: only the injected frames, and one more to make five.
        return p.rxSet(7, true) && p.rxStart(5) && p.rxGet(data, Assistant::measurementTimeout(5), false);
    });
    // Has to be registered before the run, because it is tied to the RStart the probe sends. The
    // delay puts it behind the other four, where the expected list has its 1.
    m_sim.inject(frame(6, QByteArray("\x4a\x00\x00\x01", 4)), SimWhen::command(1, 0, Identifier::Broadcast, Command::RStart).after(30));
    QVERIFY(m_harness.run(&probe));
    QVERIFY2(probe.result(), qPrintable(probe.error()));
    QCOMPARE(data.receiverData(6), (QVector<float>{8388607, -8388608, -1, 0, 1}));
    QCOMPARE(data.receiverData(7), (QVector<float>{8388607, -8388608, -1, 0, 8388607}));
}

// One of receiver 7's five samples is dropped, so rxGet must wait out the whole time and name that
// receiver, although receiver 5 is complete.
void AcquisitionTest::missingSampleTimesOut()
{
    m_sim.receiver(5).setSample(10);
    m_sim.receiver(7).setSample(20).dropSample(2);
    ReceiversData data(QSet<quint8>{5, 7}, 5);
    const quint16 t = Assistant::measurementTimeout(5);
    QVERIFY(!acquire({5, 7}, 5, false, data, t));
    QCOMPARE(m_error, timeOut(t, "[1] Input voltage receiver #03"));
    QVERIFY(m_elapsed >= t);
    // What came stays.
    QCOMPARE(data.receiverData(5).size(), 5);
    QCOMPARE(data.receiverData(7), QVector<float>(4, 20.0f));
}

// An acquisition in which one receiver has passed the asked count is expected to end only by the
// time-out, and the error names the receiver with too many samples, 5, not the complete one, 4.
void AcquisitionTest::extraSampleIsNeverComplete()
{
    // Receiver 5 is fast and sends one more than asked while receiver 4 is still sampling.
    m_sim.receiver(5).setSample(1).extraSample();
    ReceiversData data(QSet<quint8>{4, 5}, 3);
    const quint16 t = Assistant::measurementTimeout(3);
    // The rate matters: at a period of 2 ms the four samples are due 1, 3, 5 and 7 ms after
    // RStart. At equal rates the extra one would follow the third of both receivers, when rxGet
    // may already have returned.
    const auto fast = [](ProbeThread& p) {
        bool changed = false;
        return p.rxRate500(5, changed);
    };
    QVERIFY(!acquire({4, 5}, 3, false, data, t, fast));
    QCOMPARE(m_error, timeOut(t, "[1] Input voltage receiver #01"));
    QCOMPARE(data.receiverData(4).size(), 3);
    QCOMPARE(data.receiverData(5).size(), 4);
    QCOMPARE(m_sim.acquisitions().first().periods.value(5), 2.0);
}

void AcquisitionTest::missingFactorFailsAtOnce()
{
    // Takes away the factors from init, so the first conversion has nothing to multiply with.
    Factors::instance()->clearHardwareIdentifiersFactors();
    m_sim.receiver(11).setSample(5);
    ReceiversData data(11, 10);
    const quint16 t = Assistant::measurementTimeout(10);
    QVERIFY(!acquire({11}, 10, true, data, t));
    QCOMPARE(m_error, QStringLiteral("Initialization error\nUsualThread::rxConvert, hardwareIdentifier == 0x0b, "
                                     "!Factors::instance()->hardwareIdentifierFactor(hardwareIdentifier, factor)\n"
                                     "[1] Input voltage receiver #07"));
    // At the first sample, one period after the start, long before the time-out.
    QVERIFY2(m_elapsed < 80, qPrintable(QString::number(m_elapsed)));
    // The sample that could not be converted must not be stored, not even raw.
    QVERIFY(data.receiverData(11).isEmpty());
}

void AcquisitionTest::noFrameNamesUnknown()
{
    ReceiversData data(QSet<quint8>{4, 5}, 3);
    // No rxSet here: with the receivers left off, no sample comes and there is no receiver to
    // name.
    ProbeThread probe([&](ProbeThread& p) { return p.rxStart(3) && p.rxGet(data, 100, true); });
    // run tells only that the probe was carried out; whether its steps succeeded is in result,
    // which is checked separately.
    QVERIFY(m_harness.run(&probe));
    QVERIFY(!probe.result());
    QCOMPARE(probe.error(), timeOut(100, "[1] Unknown"));
    QVERIFY(probe.elapsed() >= 100);
    // The wait may overrun its limit by less than 30 ms.
    QVERIFY(probe.elapsed() < 130);
}

void AcquisitionTest::foreignFramesAreIgnored()
{
    // ignoreMessage also fails the test when the warning does not appear, so it proves that the
    // frame of receiver 6 gets as far as ReceiversData and is refused there.
    QTest::ignoreMessage(QtWarningMsg,
                         "ReceiversData::addReceiverDatum, hardwareIdentifier == 0x06, !m_receiversData.contains(hardwareIdentifier)");
    // The two good frames stand last on purpose: rxGet is done once it has both, and foreign
    // frames behind them would prove nothing.
    m_sim.inject({frame(5, QByteArray("\x4a\x00\x01", 3)),         // 3 data bytes
                  frame(5, QByteArray("\x4a\x00\x00\x01\x00", 5)), // 5 data bytes
                  frame(16, QByteArray("\x4a\x00\x00\x07", 4)),    // no receiver
                  frame(3, QByteArray("\x4a\x00\x00\x07", 4)),     // a switch
                  frame(5, QByteArray("\x4b\x00\x00\x09", 4)),     // another code
                  frame(6, QByteArray("\x4a\x00\x00\x06", 4)),     // a receiver outside the acquisition
                  frame(5, QByteArray("\x4a\x00\x00\x02", 4)), frame(5, QByteArray("\x4a\x00\x00\x03", 4))},
                 SimWhen::command(1, 0, Identifier::Broadcast, Command::RStart));
    ReceiversData data(5, 2);
    ProbeThread probe([&](ProbeThread& p) { return p.rxStart(2) && p.rxGet(data, 200, false); });
    QVERIFY(m_harness.run(&probe));
    QVERIFY2(probe.result(), qPrintable(probe.error()));
    QCOMPARE(data.receiverData(5), (QVector<float>{2, 3}));
}

void AcquisitionTest::sampleSourceSeesTheSetup()
{
    // A ground that answers with what the receiver would see: polarity, index, electrodes, swap.
    m_sim.setSampleSource([](quint8 receiver, int index, const SimSetup& setup) {
        const int sign = setup.output == SimSetup::Output::AB ? 1 : setup.output == SimSetup::Output::BA ? -1 : 0;
        const int swap = setup.swapped.contains(receiver) ? -1 : 1;
        return qint32(sign * swap * (setup.voltageIndex * 1000 + setup.electrodes(1).size() * 100 + index));
    });
    // Receiver 8 has samples of its own as well as the source, to show which of the two is used.
    m_sim.receiver(8).setSample(42);
    ReceiversData data(QSet<quint8>{5, 6, 8}, 3);
    const auto prepare = [](ProbeThread& p) {
        bool changed = false;
        return p.txSet(100, changed) && p.txNegative() && p.rxSwap(6, true) && p.swConfigure(0, 1, 7)
               && p.swConfigure(0, 1, 30) && p.swConfigure(0, 2, 9) && p.swApply(0);
    };
    QVERIFY(acquire({5, 6, 8}, 3, false, data, Assistant::measurementTimeout(3), prepare));
    QCOMPARE(data.receiverData(5), (QVector<float>{-100200, -100201, -100202}));
    QCOMPARE(data.receiverData(6), (QVector<float>{100200, 100201, 100202}));
    // A receiver's own samples come first.
    QCOMPARE(data.receiverData(8), (QVector<float>{42, 42, 42}));

    // Read after the run: the simulator still holds the state the commands left, with each
    // electrode as the first and last arguments of its swConfigure.
    const SimSetup setup = m_sim.setup();
    QCOMPARE(setup.electrodes(1), (QList<QPair<quint8, quint8>>{{0, 7}, {0, 30}}));
    QCOMPARE(setup.electrodes(2), (QList<QPair<quint8, quint8>>{{0, 9}}));
    QCOMPARE(setup.on, (QSet<quint8>{5, 6, 8}));
}

// With a period of 20 ms samples are due at 10, 30 and 50 ms, so the stop after about 50 ms leaves
// one to three of the hundred. The second delay keeps the probe going, so that samples sent in
// spite of the stop would show.
void AcquisitionTest::rStopEndsTheSamples()
{
    m_sim.receiver(5).setSample(1);
    ProbeThread probe([](ProbeThread& p) {
        return p.rxSet(5, true) && p.rxStart(100) && p.delay(50) && p.rxStop() && p.delay(60);
    });
    QVERIFY(m_harness.run(&probe));
    QVERIFY(probe.result());
    // value gives an empty acquisition if none was recorded, where first would fail on the empty
    // list.
    const SimAcquisition acquisition = m_sim.acquisitions().value(0);
    QVERIFY(acquisition.stop > acquisition.start);
    const QList<double> sent = acquisition.sent.value(5);
    // This check also guards the next line: last must not be called on an empty list.
    QVERIFY2(sent.size() >= 1 && sent.size() <= 3, qPrintable(QString::number(sent.size())));
    QVERIFY(sent.last() <= acquisition.stop);
}

// Runs with a QCoreApplication, without a display. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(AcquisitionTest)
#include "AcquisitionTest.moc"
