// The task rules of resistivity imaging, self-potential, contact resistance and bridge measurement against
// the real server: a refusal of each kind
// (every rule and their order are tested on the workers in-process), the repeated channel as it comes off
// the wire, and the tool board. A refused task sends nothing; only the recovery that follows it talks to
// the modules.

#include "BusLog.h"
#include "SystemBench.h"
#include "TaskSamples.h"

#include "records/Customize.h"
#include "records/EriTask.h"
#include "records/ErrorReport.h"
#include "records/ResistanceTask.h"
#include "records/SpTask.h"

#include <QDataStream>
#include <QTest>

#include <limits>

namespace {

using namespace TaskSamples;

} // namespace

Q_DECLARE_METATYPE(EriTask)
Q_DECLARE_METATYPE(SpTask)

class SurveyRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void eriRules_data();
    void eriRules();
    void spRules_data();
    void spRules();
    void repeatedChannelOnTheWire();
    void contactAndBridgeRules();
    void hubCountAfterARefusedPlusTask();
    void toolBoard();
    void toolBoardContactAndBridge();

private:
    void refused(const Task& task, const QString& text);

    SystemBench m_bench;
};

void SurveyRulesTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
    QVERIFY(m_bench.startServer());
}

void SurveyRulesTest::cleanupTestCase()
{
    m_bench.stopServer();
}

void SurveyRulesTest::refused(const Task& task, const QString& text)
{
    m_bench.sim().clear();
    const std::unique_ptr<Report> report = m_bench.answer(task);
    const auto* error = reportAs<ErrorReport>(report);
    QVERIFY(error != nullptr);
    QCOMPARE(error->errorString(), text);
    QCOMPARE(error->identifier(), quint32(7));
    QVERIFY2(error->records().isEmpty(), qPrintable(error->records().join(QLatin1Char('\n'))));
    QVERIFY(BusLog::recoveryOnly(m_bench.sim().received()));
}

void SurveyRulesTest::eriRules_data()
{
    QTest::addColumn<EriTask>("task");
    QTest::addColumn<QString>("text");

    // One of each scope: the task, a channel, an odd channel and its neighbour.
    const Channels one{{0, pair(at(0, 1), at(0, 2))}};
    QTest::newRow("A hub") << eri(one, pair(at(1, 0), at(0, 9))) << eriText("aHub == 1, !Assistant::validateHub(aHub)");
    QTest::newRow("M = B") << eri({{2, pair(at(0, 9), at(0, 4))}})
                           << eriText("channel == 2, mHub == 0, mElectrode == 9, mHub == bHub && mElectrode == bElectrode");
    QTest::newRow("left neighbour") << eri({{0, pair(at(0, 3), at(0, 4))}, {1, pair(at(0, 5), at(0, 6))}})
                                    << eriText("channel == 1, leftN == 0:4, channelM == 0:5, leftN != channelM");
}

void SurveyRulesTest::eriRules()
{
    QFETCH(EriTask, task);
    QFETCH(QString, text);
    refused(task, text);
}

void SurveyRulesTest::spRules_data()
{
    QTest::addColumn<SpTask>("task");
    QTest::addColumn<QString>("text");

    const auto sp = [](const Channels& channels) { return SpTask(7, channels); };
    QTest::newRow("no channel") << sp(Channels()) << spText("channelsMnHubsElectrodes.isEmpty()");
    QTest::newRow("M = N") << sp({{4, pair(at(0, 7), at(0, 7))}}) << spText("channel == 4, mElectrode == 7, mElectrode == nElectrode");
}

void SurveyRulesTest::spRules()
{
    QFETCH(SpTask, task);
    QFETCH(QString, text);
    refused(task, text);
}

void SurveyRulesTest::repeatedChannelOnTheWire()
{
    // Channel 0 twice: first a sound pair, then N on the current electrode B.
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    stream << quint32(7) << quint8(0) << quint8(0) << quint8(0) << quint8(9) << quint32(2);
    stream << quint8(0) << quint8(0) << quint8(1) << quint8(0) << quint8(2);
    stream << quint8(0) << quint8(0) << quint8(1) << quint8(0) << quint8(9);
    stream << false;
    EriTask decoded;
    decoded.fromByteArray(body);
    QCOMPARE(decoded.channelsMnHubsElectrodes().size(), 2);
    refused(decoded, eriText("channel == 0, channelsMnHubsElectrodes.count(channel) > 1"));

    SpTask sp;
    sp.fromByteArray(body.left(4) + body.mid(8, 4 + 10));
    QCOMPARE(sp.channelsMnHubsElectrodes().size(), 2);
    refused(sp, spText("channel == 0, channelsMnHubsElectrodes.count(channel) > 1"));
}

void SurveyRulesTest::contactAndBridgeRules()
{
    refused(ResistanceTask(7, at(1, 5)), resistanceText("hub == 1, !Assistant::validateHub(hub)"));
    // A voltage that is not a number breaks the rule that it must lie in (0, 500000].
    refused(bridge([](Bridge& t) { t.outputVoltage = std::numeric_limits<float>::quiet_NaN(); }),
            hiddenText("outputVoltage == nan, outputVoltage <= 0.0f || outputVoltage > Hardware::Transmitter::Limit::MaxVoltage"));
}

void SurveyRulesTest::hubCountAfterARefusedPlusTask()
{
    // The plus flag counts two hubs before the rules, and one comes back when they refuse the task.
    refused(bridge([](Bridge& t) { t.plus = true; t.a = 7; t.b = 7; }), hiddenText("aElectrode == 7, aElectrode == bElectrode"));
    refused(ResistanceTask(7, at(1, 5)), resistanceText("hub == 1, !Assistant::validateHub(hub)"));
}

void SurveyRulesTest::toolBoard()
{
    m_bench.stopServer();
    QVERIFY(m_bench.startServer(SystemBench::VirtualCan, true));
    refused(eri({{0, pair(at(0, 1), at(0, 2))}}), eriText("ToolBoard::on()"));
    // The marker comes before every other rule. A fresh server again: the transmitter's reply to the stop of
    // the tool board's recovery, which waits for no reply, may otherwise reach the next task's log.
    m_bench.stopServer();
    QVERIFY(m_bench.startServer(SystemBench::VirtualCan, true));
    refused(SpTask(7, Channels()), spText("ToolBoard::on()"));
}

void SurveyRulesTest::toolBoardContactAndBridge()
{
    // Each on a fresh server: the first refusal there has no recovery before it.
    m_bench.stopServer();
    QVERIFY(m_bench.startServer(SystemBench::VirtualCan, true));
    refused(ResistanceTask(7, at(1, 50)), resistanceText("ToolBoard::on()"));
    m_bench.stopServer();
    QVERIFY(m_bench.startServer(SystemBench::VirtualCan, true));
    refused(bridge([](Bridge& t) { t.a = 5; t.b = 5; }), hiddenText("ToolBoard::on()"));
}

QTEST_MAIN(SurveyRulesTest)
#include "tst_surveyrules.moc"
