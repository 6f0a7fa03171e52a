// Contact resistance end to end: the real server on the simulated instrument over a ground whose electrodes
// have contact resistances of their own. The pairs of every kind of electrode in their order, the lowest
// pair resistance as the result, the electrode without contact, the commands and pauses of a task, a
// failure message while a pair carries current, and the supply check in the worker's own words.

#include "BusLog.h"
#include "SystemBench.h"
#include "SimGround.h"

#include "records/ErrorReport.h"
#include "records/RecordCode.h"
#include "records/ResistanceReport.h"
#include "records/ResistanceTask.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

using Pairs = QList<QPair<int, int>>;
using Contacts = QMap<int, double>;

constexpr quint8 CurrentReceiver = 4;
constexpr quint8 ResistanceCode = RecordCode::Resistance;
// Samples in units of 0.1 µA: the test pulse's few mA to five significant digits and more.
constexpr float CurrentFactor = 0.0001f;
constexpr double ContactResistance = 2000.0;

} // namespace

Q_DECLARE_METATYPE(Pairs)
Q_DECLARE_METATYPE(Contacts)

class ResistanceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pairs_data();
    void pairs();
    void noContact();
    void onePair();
    void failureMessageDuringAPair();
    void supplyCheck();

private:
    // The relays put on line 0, two by two.
    Pairs switchedPairs();

    SystemBench m_bench;
    SimGround m_ground;
};

void ResistanceTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

void ResistanceTest::init()
{
    m_ground.reset();
    m_ground.attach(m_bench.sim());
    // A ground of low resistivity: the contacts make up most of what a pair shows.
    m_ground.setResistivity(1.0).setFactor(CurrentReceiver, CurrentFactor);
    m_bench.sim().receiver(CurrentReceiver).setFactor(CurrentFactor);
    for (quint8 electrode = 0; electrode < 50; ++electrode)
        m_ground.setContactResistance(0, electrode, ContactResistance);
    QVERIFY(m_bench.startServer());
}

void ResistanceTest::cleanup()
{
    m_bench.stopServer();
}

Pairs ResistanceTest::switchedPairs()
{
    QList<int> relays;
    for (const SimFrame& frame : m_bench.sim().received()) {
        const QByteArray data = frame.payload();
        if ((frame.frameId() == 2 || frame.frameId() == 3) && data.size() == 4
            && quint8(data.at(0)) == SimCodes::Command::SCfg && data.at(2) == 0)
            relays.append(quint8(data.at(3)));
    }
    Pairs pairs;
    for (int i = 0; i + 1 < relays.size(); i += 2)
        pairs.append({relays[i], relays[i + 1]});
    return pairs;
}

void ResistanceTest::pairs_data()
{
    QTest::addColumn<quint8>("electrode");
    QTest::addColumn<Pairs>("pairs");
    QTest::addColumn<Contacts>("contacts"); // those that differ from the rest

    // The lowest pair is never the first or the last one measured: the result is the minimum, not the
    // first, last or mean value.
    QTest::newRow("0: the ends of both blocks") << quint8(0) << Pairs{{0, 1}, {0, 24}, {0, 25}, {0, 48}}
                                                << Contacts{{24, 300.0}, {25, 900.0}};
    QTest::newRow("1: never 0") << quint8(1) << Pairs{{1, 2}, {1, 3}} << Contacts{{3, 150.0}};
    QTest::newRow("24: across the blocks") << quint8(24) << Pairs{{23, 24}, {24, 25}} << Contacts{{23, 700.0}};
    QTest::newRow("25: across the blocks") << quint8(25) << Pairs{{24, 25}, {25, 26}} << Contacts{{26, 10.0}};
    QTest::newRow("48: never 49") << quint8(48) << Pairs{{47, 48}, {46, 48}} << Contacts{{47, 50.0}, {48, 4000.0}};
    QTest::newRow("49: the ends of both blocks") << quint8(49) << Pairs{{1, 49}, {24, 49}, {25, 49}, {48, 49}}
                                                 << Contacts{{1, 5000.0}, {25, 40.0}, {24, 45.0}};
    // A pair without current is infinitely resistant and never lowers the result.
    QTest::newRow("30: its neighbours, one without contact")
        << quint8(30) << Pairs{{29, 30}, {30, 31}} << Contacts{{29, std::numeric_limits<double>::infinity()}};
}

void ResistanceTest::pairs()
{
    QFETCH(quint8, electrode);
    QFETCH(Pairs, pairs);
    QFETCH(Contacts, contacts);
    for (auto contact = contacts.cbegin(); contact != contacts.cend(); ++contact)
        m_ground.setContactResistance(0, quint8(contact.key()), contact.value());
    QVERIFY(m_bench.initialize());

    const std::unique_ptr<Report> report = m_bench.answer(ResistanceTask(9, HubElectrode(0, electrode)));
    QVERIFY(report != nullptr);
    if (report->code() != ResistanceCode)
        QFAIL(qPrintable(reportAs<ErrorReport>(report)->errorString()));
    QCOMPARE(report->identifier(), quint32(9));
    QCOMPARE(switchedPairs(), pairs);
    // One positive and one negative pulse per pair, all at the test index.
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::TAB), pairs.size());
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::TBA), pairs.size());
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::TSet), 1);
    QCOMPARE(m_bench.sim().setup().voltageIndex, quint16(51));

    double lowest = std::numeric_limits<double>::infinity();
    for (const auto& pair : pairs)
        lowest = qMin(lowest, m_ground.loadResistance(pair.first, pair.second));
    const double resistance = reportAs<ResistanceReport>(report)->resistance();
    QVERIFY2(std::abs(resistance - lowest) <= 1e-4 * lowest,
             qPrintable(QStringLiteral("%1 against %2").arg(resistance).arg(lowest)));
}

void ResistanceTest::noContact()
{
    // Electrode 30 has no contact at all: no pair carries current, and the report holds the largest float.
    m_ground.setContactResistance(0, 30, std::numeric_limits<double>::infinity());
    QVERIFY(m_bench.initialize());
    const std::unique_ptr<Report> report = m_bench.answer(ResistanceTask(9, HubElectrode(0, 30)));
    QVERIFY(report != nullptr && report->code() == ResistanceCode);
    QCOMPARE(reportAs<ResistanceReport>(report)->resistance(), std::numeric_limits<float>::max());
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::TAB), 2);
}

void ResistanceTest::onePair()
{
    QVERIFY(m_bench.initialize());
    const std::unique_ptr<Report> report = m_bench.answer(ResistanceTask(9, HubElectrode(0, 20)));
    QVERIFY(report != nullptr && report->code() == ResistanceCode);

    // The main unit's modules and supplies, the current receiver alone at its rate, the switches reset
    // before the transmitter is set; then per pair the relays, a positive and a negative pulse and the
    // reset, with their pauses.
    using namespace BusLog;
    QList<int> modules;
    for (int module = 0; module <= 15; ++module)
        modules.append(module);
    const QList<int> inputReceivers = modules.mid(5);
    Steps steps = Steps{each(modules, "Ping")} + inOrder({"0 SMSetC 1", "0 SMExt", "0 SMInt", "0 SMFuse", "0 SMGetC"});
    steps << receiversSet(inputReceivers, false) << receiversSet({CurrentReceiver}, true) << each({CurrentReceiver}, "RRate 0")
          << switches("SReset", 10) << Step{{voltageIndex(51)}, 0};
    for (const auto& pair : Pairs{{19, 20}, {20, 21}}) {
        steps << inOrder({configure(0, pair.first), configure(0, pair.second)}) << switches("SApply", 10)
              << pulse("TAB", 2) << pulse("TBA", 2) << switches("SReset", 10);
    }
    QVERIFY(followsSteps(m_bench.sim().received(), steps));
    const QList<SimAcquisition> acquisitions = m_bench.sim().acquisitions();
    QCOMPARE(acquisitions.size(), 4);
    for (const SimAcquisition& acquisition : acquisitions) {
        QCOMPARE(acquisition.samples, quint16(2));
        QCOMPARE(acquisition.receivers, QList<quint8>{CurrentReceiver});
    }
}

void ResistanceTest::failureMessageDuringAPair()
{
    QVERIFY(m_bench.initialize());
    // While the third pair of electrode 0 carries current; at the test index a short circuit is worded as one.
    m_bench.sim().failure(SimCodes::Message::TOff, SimCodes::TransmitterFail::ShortCircuit,
                          SimWhen::command(3, 0, SimCodes::Identifier::Transmitter, SimCodes::Command::TAB));
    const std::unique_ptr<Report> report = m_bench.answer(ResistanceTask(9, HubElectrode(0, 0)));
    const auto* error = reportAs<ErrorReport>(report);
    QVERIFY(error != nullptr);
    QCOMPARE(error->errorString(),
             QStringLiteral("Transmitter detected short circuit\n"
                            "Crash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason\nA - B: 0 - 25"));
    QCOMPARE(error->identifier(), quint32(9));
}

void ResistanceTest::supplyCheck()
{
    QVERIFY(m_bench.initialize());
    m_bench.sim().supplyManager().setInternalSupplyVoltage(10999);
    QCOMPARE(m_bench.error(ResistanceTask(9, HubElectrode(0, 5))),
             QStringLiteral("Low internal supply voltage\nResistanceThread::checkHead, intSupplyVoltage == 10999, "
                            "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage"));
    QCOMPARE(m_bench.sim().transmitter().count(SimCodes::Command::TAB), 0);
}

QTEST_GUILESS_MAIN(ResistanceTest)
#include "tst_resistance.moc"
