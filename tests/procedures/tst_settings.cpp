// The settings task through the real server: a task that passes, one that is refused (every rule is tested
// on the worker in-process), and the tool board that refuses every settings task.

#include "SystemBench.h"
#include "TaskSamples.h"

#include "records/ErrorReport.h"
#include "records/SettingsReport.h"
#include "records/SettingsTask.h"

#include <QTest>

#include <limits>

namespace {

using namespace TaskSamples;

const float NaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void rules_data();
    void rules();
    void toolBoardRefusesEveryTask();

private:
    SystemBench m_bench;
};

void SettingsTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

void SettingsTest::cleanup()
{
    m_bench.stopServer();
}

void SettingsTest::rules_data()
{
    QTest::addColumn<Values>("values");
    // Empty: the task passes.
    QTest::addColumn<QString>("diagnostic");

    // The rules themselves are tested on the worker in-process.
    QTest::newRow("defaults") << Values() << QString();
    newFirstFailingSettingsRow();
}

void SettingsTest::rules()
{
    QFETCH(Values, values);
    QFETCH(QString, diagnostic);

    QVERIFY(m_bench.startServer());
    const std::unique_ptr<Report> report = m_bench.answer(settingsTask(4242, values));
    QVERIFY(report != nullptr);
    QCOMPARE(report->identifier(), 4242u);
    if (diagnostic.isEmpty()) {
        QVERIFY2(reportAs<SettingsReport>(report) != nullptr, qPrintable(m_bench.error(settingsTask(1, values))));
        QCOMPARE(report->records(), QStringList());
    } else {
        const auto* error = reportAs<ErrorReport>(report);
        QVERIFY(error != nullptr);
        QCOMPARE(error->errorString(), settingsText(diagnostic));
    }
}

void SettingsTest::toolBoardRefusesEveryTask()
{
    QVERIFY(m_bench.startServer(SystemBench::VirtualCan, true));
    QCOMPARE(m_bench.error(settingsTask(1, Values())), settingsText(QStringLiteral("ToolBoard::on()")));
    // Before any value is looked at.
    QCOMPARE(m_bench.error(settingsTask(2, with([](Values& v) { v.coefficientOfVariation = NaN; }))),
             settingsText(QStringLiteral("ToolBoard::on()")));
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
