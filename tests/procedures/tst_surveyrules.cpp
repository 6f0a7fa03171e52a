// The task rules of resistivity imaging and self-potential against the real server: every refusal with its
// exact text, the order of the rules across channels, the repeated channel and the tool board. A refused
// task sends nothing; only the recovery that follows it talks to the modules.

#include "ProcedureBench.h"

#include "records/EriTask.h"
#include "records/ErrorReport.h"
#include "records/SpTask.h"
#include "server/Customize.h"

#include <QDataStream>
#include <QMultiMap>
#include <QTest>

#include <initializer_list>
#include <utility>

namespace {

using Electrodes = QPair<HubElectrode, HubElectrode>;
using Channels = QMap<quint8, Electrodes>;

constexpr quint8 RecoveryIdentifier = 255;
constexpr quint8 RStop = 68;

HubElectrode at(quint8 hub, quint8 electrode)
{
    return HubElectrode(hub, electrode);
}

Electrodes pair(const HubElectrode& first, const HubElectrode& second)
{
    return Electrodes(first, second);
}

// A = 0:0, B = 0:9 unless the case says otherwise.
EriTask eri(const Channels& channels, const Electrodes& ab = pair(at(0, 0), at(0, 9)), bool passAbElectrodes = false)
{
    return EriTask(7, ab, channels, passAbElectrodes);
}

// The map that a repeated key on the wire decodes to keeps every entry.
Channels repeated(std::initializer_list<std::pair<quint8, Electrodes>> entries)
{
    QMultiMap<quint8, Electrodes> channels;
    for (const auto& entry : entries)
        channels.insert(entry.first, entry.second);
    return channels;
}

QString eriText(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nEriThread::validateTask, ") + diagnostic;
}

QString spText(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nSpThread::validateTask, ") + diagnostic;
}

// Frames of the recovery carry its own command identifier, but for the receivers' stop broadcast.
bool recoveryOnly(const QList<SimFrame>& frames)
{
    for (const SimFrame& frame : frames) {
        const QByteArray data = frame.payload();
        const bool stopBroadcast = frame.frameId() == 255 && data == QByteArray(1, char(RStop));
        if (!stopBroadcast && (data.size() < 2 || quint8(data.at(1)) != RecoveryIdentifier))
            return false;
    }
    return true;
}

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
    void toolBoard();

private:
    void refused(const Task& task, const QString& text);

    ProcedureBench m_bench;
};

void SurveyRulesTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
    QVERIFY(m_bench.startServer());
}

void SurveyRulesTest::cleanupTestCase()
{
    m_bench.reset();
}

void SurveyRulesTest::refused(const Task& task, const QString& text)
{
    m_bench.sim().clear();
    const std::unique_ptr<Report> report = m_bench.answer(task);
    const auto* error = reportAs<ErrorReport>(report);
    QVERIFY(error != nullptr);
    QCOMPARE(error->errorString(), text);
    QCOMPARE(error->identifier(), quint32(7));
    QCOMPARE(error->records(), QStringList());
    QVERIFY(recoveryOnly(m_bench.sim().received()));
}

void SurveyRulesTest::eriRules_data()
{
    QTest::addColumn<EriTask>("task");
    QTest::addColumn<QString>("text");

    const Channels one{{0, pair(at(0, 1), at(0, 2))}};
    QTest::newRow("A hub") << eri(one, pair(at(1, 0), at(0, 9))) << eriText("aHub == 1, !Assistant::validateHub(aHub)");
    QTest::newRow("B hub") << eri(one, pair(at(0, 0), at(2, 9))) << eriText("bHub == 2, !Assistant::validateHub(bHub)");
    QTest::newRow("A electrode") << eri(one, pair(at(0, 50), at(0, 60)))
                                 << eriText("aElectrode == 50, !Assistant::validateSwitchRelay(aElectrode)");
    QTest::newRow("B electrode") << eri(one, pair(at(0, 0), at(0, 255)))
                                 << eriText("bElectrode == 255, !Assistant::validateSwitchRelay(bElectrode)");
    QTest::newRow("A = B") << eri(one, pair(at(0, 5), at(0, 5)))
                           << eriText("aHub == 0, aElectrode == 5, bElectrode == 5, aHub == bHub && aElectrode >= bElectrode");
    QTest::newRow("A above B") << eri(one, pair(at(0, 10), at(0, 3)))
                               << eriText("aHub == 0, aElectrode == 10, bElectrode == 3, aHub == bHub && aElectrode >= bElectrode");
    QTest::newRow("no channel") << eri(Channels()) << eriText("channelsMnHubsElectrodes.isEmpty()");
    QTest::newRow("channel 11") << eri({{11, pair(at(0, 1), at(0, 2))}})
                                << eriText("channel == 11, channel >= Hardware::Receiver::InputVoltage::Property::Channels");
    QTest::newRow("M hub") << eri({{3, pair(at(1, 1), at(0, 2))}}) << eriText("channel == 3, mHub == 1, !Assistant::validateHub(mHub)");
    QTest::newRow("N hub") << eri({{3, pair(at(0, 1), at(1, 2))}}) << eriText("channel == 3, nHub == 1, !Assistant::validateHub(nHub)");
    QTest::newRow("M electrode") << eri({{3, pair(at(0, 50), at(0, 2))}})
                                 << eriText("channel == 3, mElectrode == 50, !Assistant::validateSwitchRelay(mElectrode)");
    QTest::newRow("N electrode") << eri({{3, pair(at(0, 1), at(0, 77))}})
                                 << eriText("channel == 3, nElectrode == 77, !Assistant::validateSwitchRelay(nElectrode)");
    QTest::newRow("M = N") << eri({{4, pair(at(0, 7), at(0, 7))}})
                           << eriText("channel == 4, mHub == 0, mElectrode == 7, mHub == nHub && mElectrode == nElectrode");
    QTest::newRow("M = A") << eri({{2, pair(at(0, 0), at(0, 4))}})
                           << eriText("channel == 2, mHub == 0, mElectrode == 0, mHub == aHub && mElectrode == aElectrode");
    QTest::newRow("M = B") << eri({{2, pair(at(0, 9), at(0, 4))}})
                           << eriText("channel == 2, mHub == 0, mElectrode == 9, mHub == bHub && mElectrode == bElectrode");
    QTest::newRow("N = A") << eri({{2, pair(at(0, 4), at(0, 0))}})
                           << eriText("channel == 2, nHub == 0, nElectrode == 0, nHub == aHub && nElectrode == aElectrode");
    QTest::newRow("N = B") << eri({{2, pair(at(0, 4), at(0, 9))}})
                           << eriText("channel == 2, nHub == 0, nElectrode == 9, nHub == bHub && nElectrode == bElectrode");
    QTest::newRow("left neighbour") << eri({{0, pair(at(0, 3), at(0, 4))}, {1, pair(at(0, 5), at(0, 6))}})
                                    << eriText("channel == 1, leftN == 0:4, channelM == 0:5, leftN != channelM");
    QTest::newRow("right neighbour") << eri({{1, pair(at(0, 5), at(0, 6))}, {2, pair(at(0, 7), at(0, 8))}})
                                     << eriText("channel == 1, rightM == 0:7, channelN == 0:6, rightM != channelN");

    // A repeated channel: one entry is sound, the other would be switched onto the current electrodes.
    QTest::newRow("repeated channel") << eri(repeated({{2, pair(at(0, 1), at(0, 2))}, {2, pair(at(0, 0), at(0, 9))}}))
                                      << eriText("channel == 2, channelsMnHubsElectrodes.count(channel) > 1");
    QTest::newRow("repeated channel 11") << eri(repeated({{11, pair(at(0, 1), at(0, 2))}, {11, pair(at(0, 1), at(0, 2))}}))
                                         << eriText("channel == 11, channel >= Hardware::Receiver::InputVoltage::Property::Channels");
    QTest::newRow("repeated after a bad channel")
        << eri(repeated({{6, pair(at(0, 1), at(0, 2))}, {6, pair(at(0, 3), at(0, 4))}, {4, pair(at(0, 4), at(0, 9))}}))
        << eriText("channel == 4, nHub == 0, nElectrode == 9, nHub == bHub && nElectrode == bElectrode");

    // Order: the current electrodes before the channels, both hubs before both electrodes, one channel after
    // the other, and the neighbour rules only once every channel has passed its own rules.
    QTest::newRow("A hub before B electrode") << eri(one, pair(at(3, 0), at(0, 99)))
                                              << eriText("aHub == 3, !Assistant::validateHub(aHub)");
    QTest::newRow("A = B before no channel") << eri(Channels(), pair(at(0, 5), at(0, 5)))
                                             << eriText("aHub == 0, aElectrode == 5, bElectrode == 5, aHub == bHub && aElectrode >= bElectrode");
    QTest::newRow("N hub before M electrode") << eri({{0, pair(at(0, 50), at(1, 2))}})
                                              << eriText("channel == 0, nHub == 1, !Assistant::validateHub(nHub)");
    QTest::newRow("M = A before N = B") << eri({{2, pair(at(0, 0), at(0, 9))}})
                                        << eriText("channel == 2, mHub == 0, mElectrode == 0, mHub == aHub && mElectrode == aElectrode");
    QTest::newRow("lower channel first") << eri({{0, pair(at(0, 1), at(0, 9))}, {5, pair(at(1, 1), at(0, 2))}})
                                         << eriText("channel == 0, nHub == 0, nElectrode == 9, nHub == bHub && nElectrode == bElectrode");
    QTest::newRow("channel rules before neighbours")
        << eri({{0, pair(at(0, 1), at(0, 2))}, {1, pair(at(0, 5), at(0, 6))}, {3, pair(at(0, 60), at(0, 7))}})
        << eriText("channel == 3, mElectrode == 60, !Assistant::validateSwitchRelay(mElectrode)");
    QTest::newRow("left before right")
        << eri({{0, pair(at(0, 1), at(0, 2))}, {1, pair(at(0, 3), at(0, 4))}, {2, pair(at(0, 5), at(0, 6))}})
        << eriText("channel == 1, leftN == 0:2, channelM == 0:3, leftN != channelM");
    QTest::newRow("right of 1 before left of 3")
        << eri({{1, pair(at(0, 3), at(0, 4))}, {2, pair(at(0, 5), at(0, 6))}, {3, pair(at(0, 7), at(0, 8))}})
        << eriText("channel == 1, rightM == 0:5, channelN == 0:4, rightM != channelN");
    QTest::newRow("passed A and B still checked") << eri(one, pair(at(0, 9), at(0, 0)), true)
                                                   << eriText("aHub == 0, aElectrode == 9, bElectrode == 0, aHub == bHub && aElectrode >= bElectrode");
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
    QTest::newRow("channel 11") << sp({{11, pair(at(0, 1), at(0, 2))}})
                                << spText("channel == 11, channel >= Hardware::Receiver::InputVoltage::Property::Channels");
    QTest::newRow("M hub") << sp({{3, pair(at(1, 1), at(0, 2))}}) << spText("channel == 3, mHub == 1, !Assistant::validateHub(mHub)");
    QTest::newRow("M electrode") << sp({{3, pair(at(0, 50), at(0, 2))}})
                                 << spText("channel == 3, mElectrode == 50, !Assistant::validateSwitchRelay(mElectrode)");
    QTest::newRow("N hub") << sp({{3, pair(at(0, 1), at(1, 2))}}) << spText("channel == 3, nHub == 1, !Assistant::validateHub(nHub)");
    QTest::newRow("N electrode") << sp({{3, pair(at(0, 1), at(0, 77))}})
                                 << spText("channel == 3, nElectrode == 77, !Assistant::validateSwitchRelay(nElectrode)");
    QTest::newRow("M = N") << sp({{4, pair(at(0, 7), at(0, 7))}}) << spText("channel == 4, mElectrode == 7, mElectrode == nElectrode");
    QTest::newRow("left neighbour") << sp({{0, pair(at(0, 3), at(0, 4))}, {1, pair(at(0, 5), at(0, 6))}})
                                    << spText("channel == 1, leftN == 0:4, channelM == 0:5, leftN != channelM");
    QTest::newRow("right neighbour") << sp({{1, pair(at(0, 5), at(0, 6))}, {2, pair(at(0, 7), at(0, 8))}})
                                     << spText("channel == 1, rightM == 0:7, channelN == 0:6, rightM != channelN");
    QTest::newRow("repeated channel") << sp(repeated({{0, pair(at(0, 1), at(0, 2))}, {0, pair(at(0, 3), at(0, 3))}}))
                                      << spText("channel == 0, channelsMnHubsElectrodes.count(channel) > 1");
    // Unlike resistivity imaging, M's hub and electrode come before N's.
    QTest::newRow("M electrode before N hub") << sp({{0, pair(at(0, 50), at(1, 2))}})
                                              << spText("channel == 0, mElectrode == 50, !Assistant::validateSwitchRelay(mElectrode)");
    QTest::newRow("lower channel first") << sp({{2, pair(at(0, 4), at(0, 4))}, {5, pair(at(1, 1), at(0, 2))}})
                                         << spText("channel == 2, mElectrode == 4, mElectrode == nElectrode");
    QTest::newRow("channel rules before neighbours")
        << sp({{0, pair(at(0, 1), at(0, 2))}, {1, pair(at(0, 5), at(0, 6))}, {3, pair(at(0, 60), at(0, 7))}})
        << spText("channel == 3, mElectrode == 60, !Assistant::validateSwitchRelay(mElectrode)");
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

void SurveyRulesTest::toolBoard()
{
    m_bench.reset();
    QVERIFY(m_bench.startServer(true));
    refused(eri({{0, pair(at(0, 1), at(0, 2))}}), eriText("ToolBoard::on()"));
    // The marker comes before every other rule.
    refused(SpTask(7, Channels()), spText("ToolBoard::on()"));
}

QTEST_MAIN(SurveyRulesTest)
#include "tst_surveyrules.moc"
