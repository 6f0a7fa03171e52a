// The process-wide command identifier as it goes out on the bus: 1 first, one more per command, 0 after
// 254, never 255. Its own executable, because the counter starts only once per process.

#include "SystemBench.h"
#include "ProbeThread.h"

#include <QSet>
#include <QTest>

#include <thread>

namespace {

QList<int> identifiers(const QList<SimFrame>& frames)
{
    QList<int> result;
    for (const SimFrame& frame : frames)
        result << quint8(frame.payload().at(1));
    return result;
}

} // namespace

class CommandIdentifierTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Runs first: nothing before it has drawn an identifier.
    void firstIsOneThenOneMorePerCommand();
    void zeroFollows254AndNever255();
    void concurrentDrawsNeverShareAnIdentifier();

private:
    SystemBench m_bench;
    ModuleSim& m_sim = m_bench.sim();
    BusHarness& m_harness = m_bench.harness();
};

void CommandIdentifierTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
    QVERIFY(m_bench.connectHarness());
}

void CommandIdentifierTest::firstIsOneThenOneMorePerCommand()
{
    m_sim.clear();
    ProbeThread probe([](ProbeThread& self) {
        bool answered = false;
        quint16 firmware = 0;
        return self.softResponse(0, 5, answered) && self.txStop() && self.info(0, 0, firmware) && self.txDischarge();
    });
    QVERIFY(m_harness.run(&probe));
    QVERIFY(probe.result());
    QVERIFY(m_sim.waitForFrames(4));
    QCOMPARE(identifiers(m_sim.received()), (QList<int>{0x01, 0x02, 0x03, 0x04}));
}

void CommandIdentifierTest::zeroFollows254AndNever255()
{
    m_sim.clear();
    QList<int> drawn;
    ProbeThread probe([&drawn](ProbeThread& self) {
        // Straight to the end of the range, then on the wire across it.
        quint8 identifier = 0;
        while (identifier != 0xfc) {
            identifier = self.newCommandIdentifier();
            drawn << identifier;
        }
        return self.txStop() && self.txStop() && self.txStop() && self.txStop();
    });
    QVERIFY(m_harness.run(&probe));
    QVERIFY(probe.result());
    QVERIFY(m_sim.waitForFrames(4));
    QCOMPARE(identifiers(m_sim.received()), (QList<int>{0xfd, 0xfe, 0x00, 0x01}));
    QVERIFY(!drawn.contains(0xff));
    for (int i = 1; i < drawn.size(); ++i)
        QCOMPARE(drawn[i], drawn[i - 1] + 1);

    // Three more rounds without a single 255.
    ProbeThread counter;
    for (int i = 0; i < 3 * 255; ++i)
        QVERIFY(counter.newCommandIdentifier() != 0xff);
}

void CommandIdentifierTest::concurrentDrawsNeverShareAnIdentifier()
{
    // 254 draws are one round: every identifier once, whichever thread drew it.
    ProbeThread counter;
    QList<int> first;
    QList<int> second;
    std::thread a([&] {
        for (int i = 0; i < 127; ++i)
            first << counter.newCommandIdentifier();
    });
    std::thread b([&] {
        for (int i = 0; i < 127; ++i)
            second << counter.newCommandIdentifier();
    });
    a.join();
    b.join();
    QSet<int> all;
    for (const int identifier : first + second)
        all.insert(identifier);
    QCOMPARE(all.size(), 254);
    QVERIFY(!all.contains(0xff));
}

QTEST_GUILESS_MAIN(CommandIdentifierTest)
#include "CommandIdentifierTest.moc"
