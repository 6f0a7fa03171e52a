// The stand's quick, full and multi-row switch tests end to end: the real server on the simulated stand.
// A sound module passes with "OK" after exactly the frames of the test; a faulty one fails at its first
// wrong step with the step's header and every row receiver's line. The settling delays, the receivers of
// the smallest and the largest rows, and the module's answer to SOff.

#include "BusLog.h"
#include "StandBench.h"

#include <QTest>

#include <functional>

namespace {

using Test = StandTask::Test;

constexpr quint8 Module = StandBench::Module;
constexpr quint16 Time = 50;

StandTask task(Test test, quint8 firstRelay, quint8 lastRelay, quint8 rows, bool am = false)
{
    return StandTask(21, test, Module, firstRelay, lastRelay, rows, Time, 0, am);
}

// The receiver line of a row that saw the pulse and of one that stayed dark.
QString lit(int row, const char* verdict)
{
    return QStringLiteral("\nRow: %1, Input voltage: 20000.000 mV [%2]").arg(row).arg(QLatin1String(verdict));
}

QString dark(int row, const char* verdict)
{
    return QStringLiteral("\nRow: %1, Input voltage: 0.000 mV [%2]").arg(row).arg(QLatin1String(verdict));
}

// One reading on the relays just configured, as the module, the transmitter and the broadcast see it.
QStringList reading()
{
    return {"2 SApply", "1 TAB", "255 RStart 0 1", "1 TStop", "1 TDischarge", "2 SReset"};
}

QStringList configure(std::initializer_list<std::pair<int, int>> rowsRelays)
{
    QStringList lines;
    for (const auto& rowRelay : rowsRelays)
        lines.append(QStringLiteral("2 SCfg %1 %2").arg(rowRelay.first).arg(rowRelay.second));
    return lines;
}

using Fault = std::function<void(SimStand&)>;

} // namespace

Q_DECLARE_METATYPE(Fault)

class StandSwitchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void quickSound();
    void fullSound();
    void multiSound();
    void faults_data();
    void faults();
    void rowReceivers_data();
    void rowReceivers();
    void moduleFailure();
    void russian();

private:
    // The gaps within each reading of the test just run, and after its resets.
    void checkReadingDelays();

    StandBench m_bench;
};

void StandSwitchTest::initTestCase()
{
    QVERIFY(m_bench.start());
    QVERIFY(m_bench.startServer());
}

void StandSwitchTest::init()
{
    m_bench.renew();
    QVERIFY(m_bench.initialize(1.0f));
}

void StandSwitchTest::cleanupTestCase()
{
    QVERIFY(m_bench.stopServer());
}

// Within a reading: the relays settle for the task's time before the pulse, the transmitter starts for
// 40 ms before the acquisition and discharges for 20 ms before the reset, and the relays settle again after it.
void StandSwitchTest::checkReadingDelays()
{
    QVERIFY(BusLog::within(BusLog::gapsAfter(m_bench.sim(), StandBench::storyModules(), "2 SApply"), Time, Time + 15));
    QVERIFY(BusLog::within(BusLog::gapsAfter(m_bench.sim(), StandBench::storyModules(), "1 TAB"), 40, 55));
    QVERIFY(BusLog::within(BusLog::gapsAfter(m_bench.sim(), StandBench::storyModules(), "1 TDischarge"), 20, 35));
    // After the reset: the next step's first relay, or the end of the test.
    const QList<double> afterReset = BusLog::gapsAfter(m_bench.sim(), StandBench::storyModules(), "2 SReset");
    QVERIFY(BusLog::within(afterReset.mid(1), Time, Time + 15));
}

void StandSwitchTest::quickSound()
{
    // Relays 0 and 1: one step forward and one backward over the same pair; rows 2: one row receiver.
    const std::unique_ptr<StandReport> report = m_bench.run(task(Test::QuickTest, 0, 1, 2));
    QVERIFY(report != nullptr);
    QCOMPARE(report->identifier(), quint32(21));
    QVERIFY(report->ok());
    QCOMPARE(report->text(), QStringLiteral("OK"));

    QStringList expected{"1 Ping", "2 Ping", "2 SReset", "1 TSet 0 102"};
    for (int step = 0; step < 2; ++step)
        expected << configure({{0, 0}, {0, 1}, {1, 0}, {1, 1}}) << reading();
    QCOMPARE(BusLog::story(m_bench.sim(), StandBench::storyModules()), expected);
    // The module under test is pinged after the presence check and before the receivers are set up; the
    // quick test waits the task's time after the first reset.
    const auto story = BusLog::timedStory(m_bench.sim(), StandBench::storyModules());
    QVERIFY(story[3].first - story[2].first >= Time);
    checkReadingDelays();
}

void StandSwitchTest::fullSound()
{
    const std::unique_ptr<StandReport> report = m_bench.run(task(Test::FullTest, 4, 5, 3));
    QVERIFY(report != nullptr);
    QVERIFY(report->ok());
    QCOMPARE(report->text(), QStringLiteral("OK"));

    // Forward: relay 4 on every row, relay 5 on the current line and on row r; backward: 5 on every row,
    // 4 moved. Row 0 gets the moved relay twice.
    QStringList expected{"1 Ping", "2 SReset", "1 TSet 0 102"};
    for (const auto& fixedMoved : {std::make_pair(4, 5), std::make_pair(5, 4)}) {
        for (int row = 0; row < 3; ++row) {
            expected << configure({{0, fixedMoved.first}, {1, fixedMoved.first}, {2, fixedMoved.first},
                                   {0, fixedMoved.second}, {row, fixedMoved.second}})
                     << reading();
        }
    }
    QCOMPARE(BusLog::story(m_bench.sim(), StandBench::storyModules()), expected);
    // No ping of the module under test, and no settling after the first reset.
    const auto story = BusLog::timedStory(m_bench.sim(), StandBench::storyModules());
    QVERIFY2(story[2].first - story[1].first < Time / 2, qPrintable(QString::number(story[2].first - story[1].first)));
    checkReadingDelays();
}

void StandSwitchTest::multiSound()
{
    const std::unique_ptr<StandReport> report = m_bench.run(task(Test::MultiTest, 2, 9, 3, true));
    QVERIFY(report != nullptr);
    QVERIFY(report->ok());
    QCOMPARE(report->text(), QStringLiteral("OK"));

    QStringList expected{"1 Ping", "2 SReset", "1 TSet 0 102"};
    for (int off = 1; off <= 3; ++off) {
        const int row = off % 3; // rows 1 and 2 in turn, then the current line
        for (int k = 0; k < 3; ++k) {
            expected << configure({{k, 2}, {k, 9}});
            if (k == row)
                expected << QStringLiteral("2 SOff %1").arg(row);
        }
        expected << reading();
    }
    QCOMPARE(BusLog::story(m_bench.sim(), StandBench::storyModules()), expected);
    // SOff, which the instrument's own switches refuse, is answered by the module under test.
    QCOMPARE(m_bench.sim().switchModule(0, 0).count(SimCodes::Command::SOff), 3);
    const auto story = BusLog::timedStory(m_bench.sim(), StandBench::storyModules());
    QVERIFY(story[2].first - story[1].first >= Time);
    checkReadingDelays();
}

void StandSwitchTest::faults_data()
{
    QTest::addColumn<StandTask>("task");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("readings");

    const QString quickForward12 = QStringLiteral("FAIL\nDirection: forward\nRelays: 1 - 2");
    QTest::newRow("quick: a relay of row 2 does not close")
        << task(Test::QuickTest, 0, 2, 3) << Fault([](SimStand& s) { s.stuckRelay(2, 2); })
        << quickForward12 + lit(1, "OK") + dark(2, "FAIL") << 2;
    QTest::newRow("quick: a relay does not close on any row")
        << task(Test::QuickTest, 3, 6, 3) << Fault([](SimStand& s) { s.stuckRelay(3); })
        << QStringLiteral("FAIL\nDirection: forward\nRelays: 3 - 4") + dark(1, "FAIL") + dark(2, "FAIL") << 1;

    const QString full01 = QStringLiteral("FAIL\nDirection: forward\nRelays: 0 - 1\nRow: ");
    QTest::newRow("full: row 1 leaks into row 2")
        << task(Test::FullTest, 0, 1, 3) << Fault([](SimStand& s) { s.leakRow(1, 2); })
        << full01 + "1" + lit(1, "OK") + lit(2, "FAIL") << 2;
    QTest::newRow("full: the current line leaks into row 2")
        << task(Test::FullTest, 0, 1, 3) << Fault([](SimStand& s) { s.leakRow(0, 2); })
        << full01 + "0" + dark(1, "OK") + lit(2, "FAIL") << 1;
    QTest::newRow("full: a relay of row 1 does not close")
        << task(Test::FullTest, 0, 1, 3) << Fault([](SimStand& s) { s.stuckRelay(1, 1); })
        << full01 + "1" + dark(1, "FAIL") + dark(2, "OK") << 2;

    QTest::newRow("multi: row 2 leaks into row 1, step M")
        << task(Test::MultiTest, 0, 5, 3, true) << Fault([](SimStand& s) { s.leakRow(2, 1); })
        << QStringLiteral("FAIL\nRow: 1\nStep: M") + lit(1, "FAIL") + lit(2, "OK") << 1;
    QTest::newRow("multi: row 2 stays on, step N")
        << task(Test::MultiTest, 0, 5, 3, false) << Fault([](SimStand& s) { s.ignoreOff(2); })
        << QStringLiteral("FAIL\nRow: 2\nStep: N") + lit(1, "OK") + lit(2, "FAIL") << 2;
    QTest::newRow("multi: the current line stays on, step A")
        << task(Test::MultiTest, 0, 5, 3, true) << Fault([](SimStand& s) { s.ignoreOff(0); })
        << QStringLiteral("FAIL\nStep: A") + lit(1, "FAIL") + lit(2, "FAIL") << 3;
    QTest::newRow("multi: the current line stays on, step B")
        << task(Test::MultiTest, 0, 5, 2, false) << Fault([](SimStand& s) { s.ignoreOff(0); })
        << QStringLiteral("FAIL\nStep: B") + lit(1, "FAIL") << 2;
}

void StandSwitchTest::faults()
{
    QFETCH(StandTask, task);
    QFETCH(Fault, fault);
    QFETCH(QString, text);
    QFETCH(int, readings);
    fault(m_bench.stand());

    QString error;
    const std::unique_ptr<StandReport> report = m_bench.run(task, &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    QVERIFY(!report->ok());
    QCOMPARE(report->text(), text);
    // The test ends at the wrong step, with the relays reset after its reading.
    const QStringList story = BusLog::story(m_bench.sim(), {Module});
    QCOMPARE(story.count("2 SApply"), readings);
    QCOMPARE(story.last(), QStringLiteral("2 SReset"));
}

void StandSwitchTest::rowReceivers_data()
{
    QTest::addColumn<quint8>("rows");
    QTest::addColumn<QList<quint8>>("rowReceivers");

    QTest::newRow("rows 2") << quint8(2) << QList<quint8>{5};
    QTest::newRow("rows 4") << quint8(4) << QList<quint8>{5, 7, 9};
    QTest::newRow("rows 7") << quint8(7) << QList<quint8>{5, 7, 9, 11, 13, 15};
}

void StandSwitchTest::rowReceivers()
{
    QFETCH(quint8, rows);
    QFETCH(QList<quint8>, rowReceivers);
    // The last row does not close: its receiver stays dark, the others see the pulse.
    m_bench.stand().stuckRelay(1, rows - 1);

    const std::unique_ptr<StandReport> report = m_bench.run(task(Test::QuickTest, 0, 1, rows));
    QVERIFY(report != nullptr);
    QString expected = QStringLiteral("FAIL\nDirection: forward\nRelays: 0 - 1");
    for (int row = 1; row < rows; ++row)
        expected += row == rows - 1 ? dark(row, "FAIL") : lit(row, "OK");
    QCOMPARE(report->text(), expected);

    // Only the row receivers are on, sampling at the set rate without swapping; every other receiver,
    // the output-current receiver among them, is off.
    for (quint8 receiver = 4; receiver <= 15; ++receiver) {
        const bool row = rowReceivers.contains(receiver);
        SimModule module = m_bench.sim().receiver(receiver);
        QCOMPARE(module.on(), row);
        QCOMPARE(module.count(SimCodes::Command::RRate), row ? 1 : 0);
        QCOMPARE(module.count(SimCodes::Command::RSwap), row ? 1 : 0);
        QCOMPARE(module.swap(), false);
    }
    QCOMPARE(m_bench.sim().acquisitions().size(), 1);
    QCOMPARE(m_bench.sim().acquisitions().first().receivers, rowReceivers);
}

void StandSwitchTest::moduleFailure()
{
    // A module that does not answer is an error, not a verdict.
    m_bench.sim().switchModule(0, 0).ignore(SimCodes::Command::SApply);
    QString error;
    QVERIFY(m_bench.run(task(Test::MultiTest, 0, 5, 3), &error) == nullptr);
    QVERIFY2(error.startsWith(QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, "
                                             "time.elapsed() >= timeOut\n[1] Switch #1 [0x00000002|0x3e.")),
             qPrintable(error));
}

void StandSwitchTest::russian()
{
    // The words of the verdict in the worker's own translation context; "OK" and the step labels stay.
    m_bench.stand().leakRow(1, 2);
    QVERIFY(m_bench.initialize(1.0f, 1));
    const std::unique_ptr<StandReport> report = m_bench.run(task(Test::FullTest, 0, 1, 3));
    QVERIFY(m_bench.initialize(1.0f, 0));
    QVERIFY(report != nullptr);
    QCOMPARE(report->text(), QStringLiteral("ОТКАЗ\nНаправление: вперёд\nРеле: 0 - 1\nЛиния: 1"
                                            "\nЛиния: 1, Входное напряжение: 20000.000 мВ [OK]"
                                            "\nЛиния: 2, Входное напряжение: 20000.000 мВ [ОТКАЗ]"));
}

QTEST_GUILESS_MAIN(StandSwitchTest)
#include "tst_standswitch.moc"
