// The laboratory's switch and cable tests end to end over the laboratory's wiring: cable insulation and
// integrity, the full and the quick switch test and the switch recovery, each healthy and with a fault,
// and the switching off after a failed step of the cable tests.

#include "LabBench.h"

#include <QTest>

namespace {

using Test = LabTask::Test;
namespace Command = SimCodes::Command;

LabFields fields(Test test, quint8 first, quint8 last)
{
    LabFields f;
    f.test = test;
    f.firstRelay = first;
    f.lastRelay = last;
    return f;
}

// The six receiver lines of the switch tests, Row 1 to Row 6, with the row that reads the voltage and
// those judged bad.
QString receiverLines(const QSet<int>& seeing, const QSet<int>& bad, bool russian = false)
{
    QString lines;
    for (int row = 1; row <= 6; ++row) {
        lines += QString::fromUtf8(russian ? "\nЛиния: %1, Входное напряжение: %2 мВ [%3]" : "\nRow: %1, Input voltage: %2 mV [%3]")
                     .arg(row)
                     .arg(seeing.contains(row) ? QStringLiteral("20000.000") : QStringLiteral("0.000"))
                     .arg(bad.contains(row) ? QString::fromUtf8(russian ? "ОТКАЗ" : "FAIL") : QStringLiteral("OK"));
    }
    return lines;
}

// The command sent last by the worker, as (frame identifier, code).
QList<QPair<int, int>> lastCommands(const QList<SimFrame>& frames, int count)
{
    QList<QPair<int, int>> commands;
    for (int i = qMax(0, int(frames.size()) - count); i < frames.size(); ++i)
        commands.append({int(frames[i].frameId()), quint8(frames[i].payload().at(0))});
    return commands;
}

} // namespace

class LabSwitchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void verdicts_data();
    void verdicts();
    void insulationPairs();
    void switchedOffAfterFailedStep_data();
    void switchedOffAfterFailedStep();
    void otherHub();
    void recovery();
    void recoveryFault();

private:
    LabBench m_bench;
};

void LabSwitchTest::initTestCase()
{
    QVERIFY(m_bench.start());
}

void LabSwitchTest::cleanup()
{
    m_bench.stopServer();
}

void LabSwitchTest::verdicts_data()
{
    QTest::addColumn<LabFields>("task");
    QTest::addColumn<int>("locale");
    QTest::addColumn<LabSetup>("setup");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    const LabSetup healthy = [](LabBench&) {};
    LabFields insulation = fields(Test(5), 10, 12);
    insulation.voltageIndex = 2047;
    QTest::newRow("5 insulated") << insulation << 0 << healthy << true << QStringLiteral("OK");
    QTest::newRow("5 leaky pair") << insulation << 0 << LabSetup([](LabBench& b) { b.lab().leak(0, 12, 10, 250000); })
                                  << false << QStringLiteral("FAIL\nRelays: 10 - 12, Resistance: 250.000 kOhm [FAIL]");
    // Without a test voltage nothing is proven: no current gives no number, which is no pass.
    LabFields noVoltage = insulation;
    noVoltage.voltageIndex = 0;
    QTest::newRow("5 without voltage")
        << noVoltage << 0 << healthy << false
        << QStringLiteral("FAIL\nRelays: 10 - 11, Resistance: nan kOhm [FAIL]\nRelays: 10 - 12, Resistance: nan kOhm [FAIL]"
                          "\nRelays: 11 - 12, Resistance: nan kOhm [FAIL]");

    const LabSetup loop = [](LabBench& b) { b.lab().setLoop(0, 0, 5); };
    QTest::newRow("6 whole cable") << fields(Test(6), 0, 5) << 0 << loop << true
                                   << QStringLiteral("OK\nRelays: 0 - 1 / 3 - 4, Input voltage: 20000.000 mV [OK]"
                                                     "\nRelays: 1 - 2 / 4 - 5, Input voltage: 20000.000 mV [OK]");
    QTest::newRow("6 open relay") << fields(Test(6), 0, 5) << 0
                                  << LabSetup([](LabBench& b) { b.lab().setLoop(0, 0, 5).openRelay(0, 3, 1); }) << false
                                  << QStringLiteral("FAIL\nRelays: 0 - 1 / 3 - 4, Input voltage: 0.000 mV [FAIL]"
                                                    "\nRelays: 1 - 2 / 4 - 5, Input voltage: 20000.000 mV [OK]");
    // 20000 mV is seen, anything below is not; counts of 1/128 mV.
    QTest::newRow("6 just below") << fields(Test(6), 0, 3) << 0
                                  << LabSetup([](LabBench& b) { b.sim().receiver(5).setSample(2559998); }) << false
                                  << QStringLiteral("FAIL\nRelays: 0 - 1 / 2 - 3, Input voltage: 19999.984 mV [FAIL]");
    QTest::newRow("6 just seen") << fields(Test(6), 0, 3) << 0
                                 << LabSetup([](LabBench& b) { b.sim().receiver(5).setSample(2560000); }) << true
                                 << QStringLiteral("OK\nRelays: 0 - 1 / 2 - 3, Input voltage: 20000.000 mV [OK]");
    QTest::newRow("6 two relays") << fields(Test(6), 10, 11) << 0 << healthy << true << QStringLiteral("OK");

    QTest::newRow("9 healthy") << fields(Test(9), 0, 1) << 0 << healthy << true << QStringLiteral("OK");
    const LabSetup crossed = [](LabBench& b) { b.lab().crossRows(0, 2, 4); };
    const QString crossedText = QStringLiteral("FAIL\nCycle: 1\nDirection: forward\nRelays: 0 - 1\nRow: 2")
        + receiverLines({4}, {2, 4});
    QTest::newRow("9 crossed rows") << fields(Test(9), 0, 1) << 0 << crossed << false << crossedText;
    QTest::newRow("9 crossed rows in Russian")
        << fields(Test(9), 0, 1) << 1 << crossed << false
        << QString::fromUtf8("ОТКАЗ\nЦикл: 1\nНаправление: вперёд\nРеле: 0 - 1\nЛиния: 2") + receiverLines({4}, {2, 4}, true);
    // Relay 0 misses row 5: with it on all rows, row 5 lacks it when the other relay joins there.
    QTest::newRow("9 relay misses a row") << fields(Test(9), 0, 1) << 0
                                << LabSetup([](LabBench& b) { b.lab().openRelay(0, 0, 5); }) << false
                                << QStringLiteral("FAIL\nCycle: 1\nDirection: forward\nRelays: 0 - 1\nRow: 5")
                                       + receiverLines({}, {5});

    // Relay 0, closed on row 2, touches row 4 too: hidden while it is on every row, seen once it moves,
    // which it does only on the way back.
    QTest::newRow("9 relay touches a row where it moves")
        << fields(Test(9), 0, 1) << 0 << LabSetup([](LabBench& b) { b.lab().touchRow(0, 0, 2, 4); }) << false
        << QStringLiteral("FAIL\nCycle: 1\nDirection: backward\nRelays: 0 - 1\nRow: 2") + receiverLines({2, 4}, {4});

    QTest::newRow("11 healthy") << fields(Test(11), 0, 2) << 0 << healthy << true << QStringLiteral("OK");
    QTest::newRow("11 open relay") << fields(Test(11), 0, 2) << 0
                                   << LabSetup([](LabBench& b) { b.lab().openRelay(0, 2, 3); }) << false
                                   << QStringLiteral("FAIL\nCycle: 1\nDirection: forward\nRelays: 1 - 2")
                                          + receiverLines({1, 2, 4, 5, 6}, {3});
}

void LabSwitchTest::verdicts()
{
    QFETCH(LabFields, task);
    QFETCH(int, locale);
    QFETCH(LabSetup, setup);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QVERIFY(m_bench.prepare(false, quint8(locale)));
    setup(m_bench);

    QString error;
    const std::unique_ptr<Report> report = m_bench.run(task.task(), &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    QCOMPARE(lab(report)->text(), text);
    QCOMPARE(lab(report)->ok(), ok);
    QVERIFY(lab(report)->samples().isEmpty());
    QVERIFY(!lab(report)->records().isEmpty());
}

void LabSwitchTest::insulationPairs()
{
    QVERIFY(m_bench.prepare());
    LabFields task = fields(Test(5), 10, 12);
    task.samples = 2;
    const std::unique_ptr<Report> report = m_bench.run(task.task());
    QVERIFY(report != nullptr);
    // Every two relays of the range on the current row, each pair with two pulses of two samples.
    QList<int> relays;
    for (const SimFrame& frame : m_bench.workerFrames(-1, Command::SCfg)) {
        QCOMPARE(frame.payload().at(2), char(0));
        relays.append(frame.payload().at(3));
    }
    QCOMPARE(relays, (QList<int>{10, 11, 10, 12, 11, 12}));
    QCOMPARE(m_bench.sim().acquisitions().size(), 6);
    QCOMPARE(m_bench.sim().acquisitions().first().samples, quint16(2));
    QCOMPARE(m_bench.sim().acquisitions().first().receivers, QList<quint8>{4});
    // The transmitter is off at the end.
    QCOMPARE(lastCommands(m_bench.workerFrames(), 2), (QList<QPair<int, int>>{{1, Command::TStop}, {1, Command::TDischarge}}));
}

void LabSwitchTest::switchedOffAfterFailedStep_data()
{
    QTest::addColumn<LabFields>("task");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<int>("configured");
    QTest::addColumn<QString>("error");

    // No sample at all arrives, so no receiver is named.
    LabFields insulation = fields(Test(5), 10, 13);
    insulation.voltageIndex = 2047;
    QTest::newRow("5") << insulation << 4 << 2
                       << QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 35, time.elapsed() >= t\n"
                                         "[1] Unknown");
    QTest::newRow("6") << fields(Test(6), 0, 5) << 5 << 4
                       << QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 35, time.elapsed() >= t\n"
                                         "[1] Unknown");
}

void LabSwitchTest::switchedOffAfterFailedStep()
{
    QFETCH(LabFields, task);
    QFETCH(int, receiver);
    QFETCH(int, configured);
    QFETCH(QString, error);
    QVERIFY(m_bench.prepare());
    // The first sample of every acquisition is lost: the first pulse fails with the output on.
    m_bench.sim().receiver(quint8(receiver)).dropSample(0);

    QCOMPARE(m_bench.error(task.task()), error);
    // No further relay is closed; the transmitter is stopped and discharged and the relays opened.
    QCOMPARE(m_bench.workerFrames(-1, Command::SCfg).size(), configured);
    QCOMPARE(lastCommands(m_bench.workerFrames(), 4),
             (QList<QPair<int, int>>{{1, Command::TStop}, {1, Command::TDischarge}, {2, Command::SReset}, {3, Command::SReset}}));
    QCOMPARE(m_bench.workerFrames(1, Command::TAB).size(), 1);
}

void LabSwitchTest::otherHub()
{
    QVERIFY(m_bench.prepare());
    // With plus the worker counts two hubs: hub 1 is switched, and positions carry their hub.
    LabFields task = fields(Test(11), 0, 1);
    task.hub = 1;
    task.plus = true;
    const std::unique_ptr<Report> report = m_bench.run(task.task());
    QVERIFY(report != nullptr);
    QCOMPARE(lab(report)->text(), QStringLiteral("OK"));
    QCOMPARE(m_bench.workerFrames(102, Command::SCfg).size(), 2 * 7 * 2);
    QCOMPARE(m_bench.workerFrames(2, Command::SCfg).size(), 0);
    // The presence check and the reset cover both hubs.
    QCOMPARE(m_bench.workerFrames(100, Command::Ping).size(), 1);
    QCOMPARE(m_bench.workerFrames(103, Command::SReset).size(), 1 + 2);

    // A failure while the pair is energised names it in the hub-and-electrode form.
    m_bench.sim().failure(SimCodes::Message::TOff, SimCodes::TransmitterFail::ShortCircuit,
                          SimWhen::command(1, 0, 1, Command::TAB));
    const QString error = m_bench.error(task.task());
    QVERIFY2(error.endsWith(QStringLiteral("\nA - B: 2:0 - 2:1")), qPrintable(error));
}

void LabSwitchTest::recovery()
{
    QVERIFY(m_bench.prepare());
    LabFields task;
    task.test = Test(14);
    const std::unique_ptr<Report> report = m_bench.run(task.task());
    QVERIFY(report != nullptr);
    QVERIFY(lab(report)->ok());
    QCOMPARE(lab(report)->text(), QStringLiteral("OK"));
    // All fifty relays on one row at a time, held for 2 s.
    const QList<SimFrame> configured = m_bench.workerFrames(-1, Command::SCfg);
    QCOMPARE(configured.size(), 7 * 50);
    for (int i = 0; i < configured.size(); ++i) {
        QCOMPARE(int(configured[i].frameId()), i % 50 < 25 ? 2 : 3);
        QCOMPARE(configured[i].payload().mid(2), QByteArray() + char(i / 50) + char(i % 50));
    }
    const QList<SimFrame> applied = m_bench.workerFrames(3, Command::SApply);
    const QList<SimFrame> opened = m_bench.workerFrames(3, Command::SReset);
    QCOMPARE(applied.size(), 7);
    QCOMPARE(opened.size(), 8);
    for (int row = 0; row < 7; ++row)
        QVERIFY(opened[row + 1].time - applied[row].time >= 2000);
}

void LabSwitchTest::recoveryFault()
{
    QVERIFY(m_bench.prepare());
    m_bench.sim().switchModule(0, 1).silent();
    LabFields task;
    task.test = Test(14);
    const QString error = m_bench.error(task.task());
    QVERIFY2(error.startsWith(QStringLiteral("Device does not respond\nUsualThread::hardResponse, hub == 0, "
                                             "hardwareIdentifier == 0x03, ")),
             qPrintable(error));
    QCOMPARE(m_bench.workerFrames(-1, Command::SCfg).size(), 0);
}

QTEST_GUILESS_MAIN(LabSwitchTest)
#include "tst_labswitch.moc"
