// The stand's task rules against the real server: every refusal with its exact text and in its order, the
// rows the switch tests can carry, and the tool board, which the stand ignores. A refused task sends
// nothing; only the recovery that follows it talks to the modules.

#include "BusLog.h"
#include "StandBench.h"

#include "records/ErrorReport.h"

#include <QTest>

namespace {

using Test = StandTask::Test;

StandTask task(Test test, quint8 firstRelay, quint8 lastRelay, quint8 rows, quint16 time, quint16 cycles = 1)
{
    return StandTask(7, test, StandBench::Module, firstRelay, lastRelay, rows, time, cycles, false);
}

QString text(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nStandThread::validateTask, ") + diagnostic;
}

// Only recovery commands, or the receivers' stop broadcast, which carries no command identifier and may
// be left over from the recovery of the task before.
bool recoveryOnly(const QList<SimFrame>& frames)
{
    for (const SimFrame& frame : frames) {
        const QByteArray data = frame.payload();
        const bool stopBroadcast = frame.frameId() == SimCodes::Identifier::Broadcast
                                   && data == QByteArray(1, char(SimCodes::Command::RStop));
        if (!stopBroadcast && (data.size() < 2 || quint8(data.at(1)) != BusLog::RecoveryIdentifier))
            return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(StandTask)

class StandRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void refused_data();
    void refused();
    void accepted_data();
    void accepted();

private:
    StandBench m_bench;
};

void StandRulesTest::initTestCase()
{
    // The marker file of the tool board refuses the survey tasks, never a stand test.
    QVERIFY(m_bench.start(true));
    QVERIFY(m_bench.prepare(1.0f));
}

void StandRulesTest::cleanupTestCase()
{
    QVERIFY(m_bench.stop());
}

void StandRulesTest::refused_data()
{
    QTest::addColumn<StandTask>("task");
    QTest::addColumn<QString>("text");

    for (const Test test : {Test::None, Test::QuickTest, Test::FullTest, Test::MultiTest, Test::InsulationTest,
                            Test::ContactsTest, Test(6)}) {
        QTest::addRow("time 0, test %d", int(test)) << task(test, 0, 1, 2, 0) << text("time == 0");
    }
    for (const Test test : {Test::QuickTest, Test::FullTest, Test::MultiTest, Test::InsulationTest}) {
        QTest::addRow("rows 1, test %d", int(test)) << task(test, 0, 1, 1, 10) << text("rows == 1, rows < 2");
        QTest::addRow("relays 3 and 3, test %d", int(test))
            << task(test, 3, 3, 2, 10) << text("firstRelay == 3, lastRelay == 3, firstRelay >= lastRelay");
        QTest::addRow("relays 9 and 2, test %d", int(test))
            << task(test, 9, 2, 7, 10) << text("firstRelay == 9, lastRelay == 2, firstRelay >= lastRelay");
    }
    // Beyond the module's seven rows the receiver table has no entry to expect.
    for (const Test test : {Test::QuickTest, Test::FullTest, Test::MultiTest}) {
        QTest::addRow("rows 8, test %d", int(test))
            << task(test, 0, 1, 8, 10) << text("rows == 8, rows > Hardware::Switch::Property::Rows");
    }
    QTest::newRow("rows 255") << task(Test::FullTest, 0, 1, 255, 10)
                              << text("rows == 255, rows > Hardware::Switch::Property::Rows");
    QTest::newRow("rows 0") << task(Test::MultiTest, 0, 1, 0, 10) << text("rows == 0, rows < 2");
    QTest::newRow("no cycles") << task(Test::ContactsTest, 0, 1, 2, 10, 0) << text("cycles == 0");
    QTest::newRow("test 0") << task(Test::None, 0, 1, 2, 10) << text("test == 0");
    QTest::newRow("test 6") << task(Test(6), 0, 1, 2, 10) << text("test == 6");
    QTest::newRow("test -1") << task(Test(-1), 0, 1, 2, 10) << text("test == -1");
    QTest::newRow("test 2147483647") << task(Test(2147483647), 0, 1, 2, 10) << text("test == 2147483647");

    // Order: the time first, then the rows, then the relays.
    QTest::newRow("time before rows") << task(Test::QuickTest, 5, 2, 1, 0) << text("time == 0");
    QTest::newRow("rows before relays") << task(Test::FullTest, 5, 2, 1, 10) << text("rows == 1, rows < 2");
    QTest::newRow("many rows before relays") << task(Test::MultiTest, 5, 2, 9, 10)
                                             << text("rows == 9, rows > Hardware::Switch::Property::Rows");
    QTest::newRow("time before cycles") << task(Test::ContactsTest, 0, 1, 2, 0, 0) << text("time == 0");
}

void StandRulesTest::refused()
{
    QFETCH(StandTask, task);
    QFETCH(QString, text);
    m_bench.sim().clear();
    QString error;
    QVERIFY(m_bench.run(task, &error) == nullptr);
    QCOMPARE(error, text);
    QVERIFY(recoveryOnly(m_bench.sim().received()));
}

void StandRulesTest::accepted_data()
{
    QTest::addColumn<StandTask>("task");

    // The contact test has no rows and no relay order; the insulation test has no upper bound on rows.
    QTest::newRow("contacts, relays 9 and 2, rows 0") << task(Test::ContactsTest, 9, 2, 0, 10);
    QTest::newRow("insulation, rows 8") << task(Test::InsulationTest, 0, 1, 8, 10);
    QTest::newRow("quick, rows 7") << task(Test::QuickTest, 0, 1, 7, 10);
}

void StandRulesTest::accepted()
{
    QFETCH(StandTask, task);
    QString error;
    const std::unique_ptr<StandReport> report = m_bench.run(task, &error);
    QVERIFY2(report != nullptr, qPrintable(error));
    QCOMPARE(report->identifier(), quint32(7));
    QVERIFY(report->ok());
}

QTEST_GUILESS_MAIN(StandRulesTest)
#include "tst_standrules.moc"
