// Self-potential end to end: the real server on the simulated instrument over a ground with natural
// potentials. Channels on their own lines and between lines, the receiver swap, the receivers' range,
// the start of the acquisition with and without ROff, and a receiver that sends nothing.

#include "BusLog.h"
#include "SystemBench.h"
#include "SimGround.h"

#include "records/ErrorReport.h"
#include "records/RecordCode.h"
#include "records/SettingsTask.h"
#include "records/SpReport.h"
#include "records/SpTask.h"

#include <QTest>

namespace {

using Electrodes = QPair<HubElectrode, HubElectrode>;
using Channels = QMap<quint8, Electrodes>;
using Potentials = QMap<quint8, double>;
using Values = QMap<quint8, float>;

constexpr quint8 SettingsCode = RecordCode::Settings;
constexpr quint8 SpCode = RecordCode::Sp;

Electrodes pair(quint8 m, quint8 n)
{
    return Electrodes(HubElectrode(0, m), HubElectrode(0, n));
}

SettingsTask settings(quint16 selfPotentialSamples)
{
    return SettingsTask(2, 0.1f, 2.0e8f, 5, 3, 100.0f, 20, 1, 40, 8, selfPotentialSamples, false, false);
}

// Each channel's samples, all alike.
QMap<quint8, QVector<float>> alike(const Values& values, int samples)
{
    QMap<quint8, QVector<float>> result;
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        result.insert(value.key(), QVector<float>(samples, value.value()));
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Channels)
Q_DECLARE_METATYPE(Potentials)
Q_DECLARE_METATYPE(Values)

class SpTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void channels_data();
    void channels();
    void acquisitionStart_data();
    void acquisitionStart();
    void silentReceiver();
    void supplyCheck();

private:
    bool prepare(quint16 selfPotentialSamples);

    SystemBench m_bench;
    SimGround m_ground;
};

void SpTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

void SpTest::init()
{
    m_ground.reset();
    m_ground.attach(m_bench.sim());
    QVERIFY(m_bench.startServer());
}

void SpTest::cleanup()
{
    m_bench.stopServer();
}

bool SpTest::prepare(quint16 selfPotentialSamples)
{
    if (!m_bench.initialize())
        return false;
    const std::unique_ptr<Report> set = m_bench.answer(settings(selfPotentialSamples));
    m_bench.sim().clear();
    return set != nullptr && set->code() == SettingsCode;
}

void SpTest::channels_data()
{
    QTest::addColumn<Channels>("channels");
    QTest::addColumn<Potentials>("potentials");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QList<quint8>>("swapped");

    // Potentials in whole mV, which the receivers' factor 1.0 carries exactly.
    const Potentials potentials{{1, 10.0}, {2, -25.0}, {3, 7.0}, {12, 100.0}, {30, 300.0}, {31, 5.0}, {40, -60.0}};
    // Channels 0 and 2 on their own lines, 1 between them, 5 alone between lines 3 and 4; both relay blocks.
    QTest::newRow("own lines and between lines")
        << Channels{{0, pair(1, 2)}, {1, pair(2, 30)}, {2, pair(30, 31)}, {5, pair(40, 12)}} << potentials
        << Values{{0, 35.0f}, {1, -325.0f}, {2, 295.0f}, {5, -160.0f}} << QList<quint8>{};
    QTest::newRow("odd channel alone") << Channels{{3, pair(12, 7)}} << Potentials{{12, 40.0}, {7, -2.0}}
                                       << Values{{3, 42.0f}} << QList<quint8>{};
    // M above N on one line: the receiver swaps, and the value keeps the sign of M - N.
    QTest::newRow("receiver swap") << Channels{{0, pair(9, 2)}, {10, pair(40, 3)}} << Potentials{{9, 50.0}, {2, 20.0}, {40, 1.0}, {3, 8.0}}
                                   << Values{{0, 30.0f}, {10, -7.0f}} << QList<quint8>{5, 15};
    // The input-voltage receivers end at 20000 mV either way.
    QTest::newRow("range") << Channels{{0, pair(1, 2)}, {2, pair(3, 4)}, {4, pair(5, 6)}, {6, pair(7, 8)}}
                           << Potentials{{1, 25000.0}, {3, -30000.0}, {5, 19999.0}, {7, -20000.0}}
                           << Values{{0, 20000.0f}, {2, -20000.0f}, {4, 19999.0f}, {6, -20000.0f}}
                           << QList<quint8>{};
}

void SpTest::channels()
{
    QFETCH(Channels, channels);
    QFETCH(Potentials, potentials);
    QFETCH(Values, values);
    QFETCH(QList<quint8>, swapped);
    for (auto potential = potentials.cbegin(); potential != potentials.cend(); ++potential)
        m_ground.setSelfPotential(0, potential.key(), potential.value());
    const quint16 samples = 7;
    QVERIFY(prepare(samples));

    const std::unique_ptr<Report> report = m_bench.answer(SpTask(12, channels));
    QVERIFY(report != nullptr);
    if (report->code() != SpCode)
        QFAIL(qPrintable(reportAs<ErrorReport>(report)->errorString()));
    const auto* sp = reportAs<SpReport>(report);
    QCOMPARE(sp->identifier(), quint32(12));
    QCOMPARE(sp->samples(), samples);
    QCOMPARE(sp->channelsInputVoltageSamples(), alike(values, samples));

    // The swap is switched on for the receivers of the lines whose M lies above N, and nowhere else.
    QList<quint8> swappedOn;
    for (quint8 receiver = 5; receiver <= 15; ++receiver) {
        for (const SimFrame& frame : BusLog::commands(m_bench.sim(), receiver, SimCodes::Command::RSwap)) {
            if (frame.payload().size() == 3 && frame.payload().at(2) != 0)
                swappedOn.append(receiver);
        }
    }
    QCOMPARE(swappedOn, swapped);
    // One acquisition of the requested count; the transmitter gets nothing but the presence check's ping.
    QCOMPARE(m_bench.sim().acquisitions().size(), 1);
    QCOMPARE(m_bench.sim().acquisitions().first().samples, samples);
    QCOMPARE(m_bench.sim().transmitter().commands(), 1);
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::Ping), 1);
}

void SpTest::acquisitionStart_data()
{
    QTest::addColumn<bool>("rOff");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("most");

    // At once is anything short of the 10 ms settling pause: a busy machine stretches one reply round to
    // several milliseconds.
    QTest::newRow("ROff supported: 10 ms to settle") << true << 10.0 << 30.0;
    QTest::newRow("without ROff: at once") << false << 0.0 << 10.0;
}

void SpTest::acquisitionStart()
{
    QFETCH(bool, rOff);
    QFETCH(double, least);
    QFETCH(double, most);
    if (!rOff)
        m_bench.sim().receiver(5).ignore(SimCodes::Command::ROff);
    QVERIFY(prepare(5));

    const std::unique_ptr<Report> report = m_bench.answer(SpTask(12, {{0, pair(1, 2)}, {3, pair(4, 5)}}));
    QVERIFY(report != nullptr && report->code() == SpCode);
    // The last command before the start is the second receiver's switching on.
    const QList<SimFrame> frames = m_bench.sim().received();
    int start = -1;
    for (int i = 0; i < frames.size() && start < 0; ++i) {
        if (frames[i].frameId() == 255 && quint8(frames[i].payload().at(0)) == SimCodes::Command::RStart)
            start = i;
    }
    QVERIFY(start > 0);
    const quint8 lastCode = quint8(frames[start - 1].payload().at(0));
    QCOMPARE(lastCode, rOff ? SimCodes::Command::ROff : SimCodes::Command::RSet);
    const double gap = frames[start].time - frames[start - 1].time;
    QVERIFY2(gap >= least && gap < most, qPrintable(QString::number(gap)));
}

void SpTest::silentReceiver()
{
    // Receiver 8 answers its commands but sends no sample.
    for (int index = 0; index < 5; ++index)
        m_bench.sim().receiver(8).dropSample(index);
    QVERIFY(prepare(5));
    QCOMPARE(m_bench.error(SpTask(12, {{0, pair(1, 2)}, {3, pair(4, 5)}})),
             QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 115, time.elapsed() >= t\n"
                            "[1] Input voltage receiver #04"));
}

void SpTest::supplyCheck()
{
    QVERIFY(prepare(5));
    m_bench.sim().supplyManager().setCircuitBreaker(false);
    QCOMPARE(m_bench.error(SpTask(12, {{0, pair(1, 2)}})),
             QStringLiteral("Circuit breaker tripped\nSpThread::checkHead, !circuitBreaker"));
    QCOMPARE(m_bench.sim().acquisitions().size(), 0);
}

QTEST_GUILESS_MAIN(SpTest)
#include "tst_sp.moc"
