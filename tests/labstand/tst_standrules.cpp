// The stand's task rules against the real server: a refusal with its exact text (every rule is tested on the
// worker in LabStandChecksTest), the rows the switch tests can carry, and the tool board, which the stand
// ignores. A refused task sends nothing; only the recovery that follows it talks to the modules.

#include "BusLog.h"
#include "StandBench.h"

#include "records/ErrorReport.h"

#include <QTest>

namespace {

using Test = StandTask::Test;

} // namespace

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
    QVERIFY(m_bench.start());
    QVERIFY(m_bench.startServer(true));
    QVERIFY(m_bench.initialize(1.0f));
}

void StandRulesTest::cleanupTestCase()
{
    QVERIFY(m_bench.stopServer());
}

void StandRulesTest::refused_data()
{
    QTest::addColumn<StandTask>("task");
    QTest::addColumn<QString>("text");

    // One of the test number and one of a test's own rules.
    QTest::newRow("test 6") << StandBench::task(Test(6), 0, 1, 2, 10) << StandBench::refusal("test == 6");
    QTest::newRow("rows 8, test 2")
        << StandBench::task(Test::FullTest, 0, 1, 8, 10) << StandBench::refusal("rows == 8, rows > Hardware::Switch::Property::Rows");
}

void StandRulesTest::refused()
{
    QFETCH(StandTask, task);
    QFETCH(QString, text);
    m_bench.sim().clear();
    QString error;
    QVERIFY(m_bench.run(task, &error) == nullptr);
    QCOMPARE(error, text);
    // The receivers' stop broadcast may be left over from the recovery of the task before.
    QVERIFY(BusLog::recoveryOnly(m_bench.sim().received()));
}

void StandRulesTest::accepted_data()
{
    QTest::addColumn<StandTask>("task");

    // The contact test has no rows and no relay order; the insulation test has no upper bound on rows.
    QTest::newRow("contacts, relays 9 and 2, rows 0") << StandBench::task(Test::ContactsTest, 9, 2, 0, 10);
    QTest::newRow("insulation, rows 8") << StandBench::task(Test::InsulationTest, 0, 1, 8, 10);
    QTest::newRow("quick, rows 7") << StandBench::task(Test::QuickTest, 0, 1, 7, 10);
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
