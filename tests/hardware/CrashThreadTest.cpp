// The recovery sequence on two hubs, run in-process against the module simulator: the further hub's
// switches, its supply reset without the main unit's pause, and its longer reply waits.

#include "SystemBench.h"

#include "hardware/CrashThread.h"
#include "hardware/Hubs.h"

#include <QTest>

#include <algorithm>

namespace {

QStringList words(const QList<SimFrame>& frames)
{
    QStringList result;
    for (const SimFrame& frame : frames) {
        const QByteArray data = frame.payload();
        QString word = QString::number(frame.frameId()) + QLatin1Char(':') + (data.isEmpty() ? QStringLiteral("-") : QString::number(quint8(data[0])));
        if (data.size() > 1)
            word += QLatin1Char('.') + QString::number(quint8(data[1]));
        result.append(word);
    }
    return result;
}

} // namespace

class CrashThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void furtherHubIsSwitchedOff();
    void silentFurtherSwitchResetsItsSupply();

private:
    SystemBench m_bench{2};
    ModuleSim& m_sim = m_bench.sim();
    BusHarness& m_harness = m_bench.harness();
};

void CrashThreadTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
    QVERIFY(m_bench.connectHarness());
    Hubs::instance()->setHubs(2);
}

void CrashThreadTest::furtherHubIsSwitchedOff()
{
    m_sim.clear();
    CrashThread thread;
    QCOMPARE(thread.state(), QStringLiteral("Mining bitcoin..."));
    QVERIFY(m_harness.run(&thread));
    QCOMPARE(thread.state(), QStringLiteral("Mining bitcoin..."));
    QStringList sent = words(m_sim.received());
    // A reply held up on a busy machine costs a second try of the same command; that is not at issue here.
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    QCOMPARE(sent.size(), 4 + 1 + 12 + 2);
    QCOMPARE(sent.mid(sent.size() - 2), (QStringList{QStringLiteral("102:50.255"), QStringLiteral("103:50.255")}));
}

void CrashThreadTest::silentFurtherSwitchResetsItsSupply()
{
    m_sim.switchModule(1, 0).silent();
    m_sim.clear();
    CrashThread thread;
    QVERIFY(m_harness.run(&thread, 15000));
    const QList<SimFrame> frames = m_sim.received();
    const QStringList sent = words(frames);
    QCOMPARE(sent.mid(sent.size() - 4), (QStringList{QStringLiteral("102:50.255"), QStringLiteral("102:50.255"),
                                                    QStringLiteral("102:50.255"), QStringLiteral("100:18.255")}));
    // Each wait on hub 1 allows 35 ms, then 10 ms pass before the next try; no 100 ms pause before the
    // further hub's reset.
    const int last = frames.size() - 1;
    const double between = frames[last - 2].time - frames[last - 3].time;
    QVERIFY2(between >= 45 && between < 75, qPrintable(QString::number(between)));
    const double beforeReset = frames[last].time - frames[last - 1].time;
    QVERIFY2(beforeReset >= 45 && beforeReset < 75, qPrintable(QString::number(beforeReset)));
    m_sim.switchModule(1, 0).normal();
}

QTEST_GUILESS_MAIN(CrashThreadTest)
#include "CrashThreadTest.moc"
