// The common steps of the workers on the bus, run by a probe worker against the module simulator with two
// hubs: the supply checks and their texts, which name the worker's class, the switch and receiver steps with
// their pauses, the presence check, the transmitter index and the channel lines.

#include "SystemBench.h"
#include "ProbeThread.h"

#include "hardware/Hubs.h"
#include "hardware/Settings.h"
#include "hardware/Support.h"

#include <QTest>

#include <algorithm>
#include <functional>

using Steps = std::function<bool(ProbeThread&)>;
using ChannelsElectrodes = QMap<quint8, QPair<HubElectrode, HubElectrode>>;
// Both types are columns of the test tables and pass through QVariant. The alias is needed for the
// map: written out, its commas would split it into several macro arguments.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(ChannelsElectrodes)

namespace {

using namespace SimCodes;

// run() puts this text into the worker's error before the steps start. Finding it unchanged
// afterwards proves that the steps wrote no error of their own, which an empty text could not show
// as clearly.
const QString Before = QStringLiteral("before");
const SimScript Nothing = [](ModuleSim&) {};

// Turns a frame into readable text: frame id, command name and the data in hex, as in "2 SCfg
// 010a". A frame that is empty or whose command is unknown becomes "?", so it still shows up as a
// difference in the list.
QString word(const SimFrame& frame)
{
    const QByteArray payload = frame.payload();
    const Exchange* exchange = payload.isEmpty() ? nullptr : SimCodes::exchange(quint8(payload.at(0)));
    if (exchange == nullptr)
        return QStringLiteral("?");
    // An identified command carries its command identifier in the second byte. That byte is
    // dropped, because it counts up through the process and would make the expected texts depend
    // on what ran earlier.
    const QByteArray data = payload.mid(exchange->identified ? 2 : 1);
    QString text = QString::number(frame.frameId()) + QLatin1Char(' ') + QLatin1String(exchange->name);
    if (!data.isEmpty())
        text += QLatin1Char(' ') + QString::fromLatin1(data.toHex());
    return text;
}

// The pings of a hub's modules, in no particular order, and the steps after them in theirs.
QStringList pings(int hub)
{
    // A frame id is the hub times 100 plus the module, so hub 1 gives 100, 102, 103 and 339, the
    // last for module 239.
    QStringList words;
    const QList<int> modules = hub == 0 ? QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}
                                        : QList<int>{0, 2, 3, 239};
    for (const int module : modules)
        words << QStringLiteral("%1 Ping").arg(hub * 100 + module);
    return words;
}

// Sorts each run of pings, so that the order of a set does not matter.
QStringList settled(QStringList words)
{
    // Consecutive pings are sorted as one run, while other frames stay where they are and separate
    // the runs. Pings of two hubs that follow each other directly merge into one run, so their
    // order between the hubs is not checked either.
    for (int i = 0; i < words.size();) {
        int end = i;
        while (end < words.size() && words[end].endsWith(QLatin1String(" Ping")))
            ++end;
        std::sort(words.begin() + i, words.begin() + end);
        // Without a ping at i, end equals i, and the step of one keeps the loop moving. After a
        // run it continues behind the last ping.
        i = qMax(end, i + 1);
    }
    return words;
}

// An error consists of a title line and, below it, the diagnostic with the failed condition.
QString low(const char* kind, const QString& diagnostic)
{
    return QLatin1String(kind) + QLatin1Char('\n') + diagnostic;
}

// The diagnostic repeats the names and the condition of the worker's check literally, so renaming
// a variable in the text there has to be followed here. %1 takes the reading.
const QString ExternalLow = QStringLiteral("ProbeThread::checkHead, extSupplyVoltage == %1, "
                                           "extSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage");
const QString InternalLow = QStringLiteral("ProbeThread::checkHead, intSupplyVoltage == %1, "
                                           "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage");
// The condition joins both readings with "and": a further hub is refused only when both are low,
// whereas the main unit has a separate text for either one.
const QString HubLow = QStringLiteral(
    "ProbeThread::checkHub, hub == %1, extSupplyVoltage == %2, intSupplyVoltage == %3, "
    "extSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage && "
    "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage");

// The returned script runs later, when the test applies it to the simulator. The readings are
// therefore captured by value.
SimScript supply(quint8 hub, quint16 external, quint16 internal)
{
    return [=](ModuleSim& sim) { sim.supplyManager(hub).setExternalSupplyVoltage(external).setInternalSupplyVoltage(internal); };
}

QStringList headFrames()
{
    return pings(0) + QStringList{"0 SMSetC 01", "0 SMExt", "0 SMInt", "0 SMFuse", "0 SMGetC"};
}

// Unlike the main unit, a further hub gets neither SMSetC nor SMFuse, so its circuit breaker is
// not asked for.
QStringList hubFrames(int hub)
{
    const QString supplyManager = QString::number(hub * 100);
    return pings(hub) + QStringList{supplyManager + " SMExt", supplyManager + " SMInt", supplyManager + " SMGetC"};
}

// A row such as {1, 0, 10, 0, 5} connects channel 1 to electrodes 10 and 5, both on hub 0. The
// five numbers are read without a length check. The map orders the entries by channel, and a
// repeated channel would replace the earlier one.
ChannelsElectrodes channels(const QList<QList<int>>& rows)
{
    // Each row: channel, M hub, M electrode, N hub, N electrode.
    ChannelsElectrodes map;
    for (const QList<int>& row : rows)
        map.insert(quint8(row[0]), {HubElectrode(quint8(row[1]), quint8(row[2])), HubElectrode(quint8(row[3]), quint8(row[4]))});
    return map;
}

} // namespace

// A row supplies a script for the simulator, the steps to run, and the frames, result and error
// expected. init() restores the defaults, the test applies the script, and run() executes the
// steps on a probe worker and returns what the simulator received. The simulator and the
// connection are set up once and shared by the tests, as are the singletons Hubs, Support and
// Settings.
class CommonStepsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void steps_data();
    void steps();
    void furtherHubRunsOnEitherSupply();
    void pauses_data();
    void pauses();
    void switchChannels_data();
    void switchChannels();
    void switchedLinesReachTheSwitches();

private:
    QList<SimFrame> run(const Steps& steps, bool& result, QString& error);

    // The bench has to be declared before the two references, since members are initialised in the
    // order of declaration and both references come from it. Its two hubs exist throughout; how
    // many of them the steps address is set separately through Hubs.
    SystemBench m_bench{2};
    ModuleSim& m_sim = m_bench.sim();
    BusHarness& m_harness = m_bench.harness();
};

void CommonStepsTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
    QVERIFY(m_bench.connectHarness());
}

// Qt Test calls this before each test and each data row. It undoes what a script or test changed,
// including the ROff setting that one of the pause rows switches on.
void CommonStepsTest::init()
{
    m_sim.reset();
    Hubs::instance()->setHubs(1);
    Support::instance()->setROff(false);
    Settings::instance()->setSixtySamplesPerSecond(false);
}

void CommonStepsTest::cleanupTestCase()
{
    Hubs::instance()->setHubs(1);
}

// Runs the steps on a probe worker and hands back the received frames, with the worker's result
// and error in the two references.
QList<SimFrame> CommonStepsTest::run(const Steps& steps, bool& result, QString& error)
{
    // Only the record of frames is to go here. The scripts have already been applied, and the rows
    // with silent modules rely on their effect lasting until the steps run.
    m_sim.clear();
    ProbeThread probe([&](ProbeThread& self) {
        self.setError(Before);
        return steps(self);
    });
    // If the harness fails, result and error keep the caller's values. steps() and
    // switchChannels() therefore start with the opposite of the expected result, so a run that
    // never took place cannot pass.
    if (!m_harness.run(&probe))
        return {};
    result = probe.result();
    error = probe.error();
    // The wait keeps processing events, so that frames sent last and still on their way are
    // recorded before the list is taken.
    QTest::qWait(20);
    return m_sim.received();
}

void CommonStepsTest::steps_data()
{
    QTest::addColumn<int>("hubs");
    QTest::addColumn<SimScript>("setup");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("error");

    const Steps checkHead = [](ProbeThread& p) { return p.checkHead(); };
    QTest::newRow("checkHead") << 1 << Nothing << checkHead << headFrames() << true << Before;
    // The lower limit is 11000 and still passes; the next row fails with 10999.
    QTest::newRow("checkHead, external at the limit") << 1 << supply(0, 11000, 11000) << checkHead << headFrames()
                                                      << true << Before;
    // The full list of frames is expected although the supply is low: the readings are completed
    // before they are judged.
    QTest::newRow("checkHead, external low") << 1 << supply(0, 10999, 12000) << checkHead << headFrames() << false
                                             << low("Low external supply voltage", ExternalLow.arg(10999));
    QTest::newRow("checkHead, both low: external first") << 1 << supply(0, 9000, 8000) << checkHead << headFrames()
                                                         << false << low("Low external supply voltage", ExternalLow.arg(9000));
    QTest::newRow("checkHead, internal low") << 1 << supply(0, 12000, 10999) << checkHead << headFrames() << false
                                             << low("Low internal supply voltage", InternalLow.arg(10999));
    QTest::newRow("checkHead, breaker tripped")
        << 1 << SimScript([](ModuleSim& sim) { sim.supplyManager().setCircuitBreaker(false); }) << checkHead << headFrames()
        << false << "Circuit breaker tripped\nProbeThread::checkHead, !circuitBreaker";
    // A breaker that reports itself tripped stops the check, but one that does not answer is
    // tolerated. The script sets both, so that only the missing answer can explain the success.
    QTest::newRow("checkHead, breaker unanswered")
        << 1 << SimScript([](ModuleSim& sim) { sim.supplyManager().setCircuitBreaker(false).ignore(Command::SMFuse); })
        << checkHead << headFrames() << true << Before;
    // A missing voltage reading, in contrast, ends the check at once: neither SMFuse nor SMGetC
    // follows.
    QTest::newRow("checkHead, internal unanswered")
        << 1 << SimScript([](ModuleSim& sim) { sim.supplyManager().ignore(Command::SMInt); }) << checkHead
        << (pings(0) + QStringList{"0 SMSetC 01", "0 SMExt", "0 SMInt"}) << false
        << "Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
           "[1] Supply manager [0x00000000|0x1e.0x%ID.0xXX.0xXX]";

    const Steps checkHub = [](ProbeThread& p) { return p.checkHub(1); };
    QTest::newRow("checkHub") << 2 << Nothing << checkHub << hubFrames(1) << true << Before;
    QTest::newRow("checkHub, both low") << 2 << supply(1, 10999, 10999) << checkHub << hubFrames(1) << false
                                        << low("Low external supply voltage", HubLow.arg(1).arg(10999).arg(10999));
    QTest::newRow("checkHub, external low") << 2 << supply(1, 10999, 12000) << checkHub << hubFrames(1) << true << Before;
    QTest::newRow("checkHub, internal low") << 2 << supply(1, 12000, 500) << checkHub << hubFrames(1) << true << Before;
    // The tripped breaker goes unnoticed because checkHub() does not ask for it, as the expected
    // frames show.
    QTest::newRow("checkHub, breaker tripped")
        << 2 << SimScript([](ModuleSim& sim) { sim.supplyManager(1).setCircuitBreaker(false); }) << checkHub << hubFrames(1)
        << true << Before;

    const Steps checkHubs = [](ProbeThread& p) { return p.checkHubs(); };
    // checkHubs() covers the hubs after the main unit, so with a single hub it succeeds without
    // sending a frame.
    QTest::newRow("checkHubs, one hub: nothing") << 1 << Nothing << checkHubs << QStringList{} << true << Before;
    QTest::newRow("checkHubs, two hubs") << 2 << Nothing << checkHubs << hubFrames(1) << true << Before;
    const Steps makeCheck = [](ProbeThread& p) { return p.makeCheck(); };
    QTest::newRow("makeCheck") << 2 << Nothing << makeCheck << (headFrames() + hubFrames(1)) << true << Before;
    // No frame to hub 1 may appear: the failure of the main unit ends makeCheck() before the
    // further hubs.
    QTest::newRow("makeCheck, main unit fails: no further hub")
        << 2 << supply(0, 10999, 12000) << makeCheck << headFrames() << false
        << low("Low external supply voltage", ExternalLow.arg(10999));

    QTest::newRow("apply") << 1 << Nothing << Steps([](ProbeThread& p) { return p.apply(); })
                           << QStringList{"2 SApply", "3 SApply"} << true << Before;
    QTest::newRow("apply, two hubs") << 2 << Nothing << Steps([](ProbeThread& p) { return p.apply(); })
                                     << QStringList{"2 SApply", "3 SApply", "102 SApply", "103 SApply"} << true << Before;
    // The silent module is the second switch of hub 0, identifier 3. Both switches of that hub
    // have been sent their command by then, but 102 and 103 of hub 1 are not reached.
    QTest::newRow("reset, two hubs, hub 0 fails")
        << 2 << SimScript([](ModuleSim& sim) { sim.switchModule(0, 1).silent(); })
        << Steps([](ProbeThread& p) { return p.reset(); }) << QStringList{"2 SReset", "3 SReset"} << false
        << "Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
           "[1] Switch #2 [0x00000003|0x3d.0x%ID]";

    const Steps response = [](ProbeThread& p) { return p.response(); };
    QTest::newRow("response") << 1 << Nothing << response << pings(0) << true << Before;
    QTest::newRow("response, two hubs") << 2 << Nothing << response << (pings(0) + pings(1)) << true << Before;
    // How many pings go out before the silent module's turn depends on the order of a set. The "*"
    // therefore leaves the frames unchecked, and only the result and the error count.
    QTest::newRow("response, LH transceiver silent")
        << 2 << SimScript([](ModuleSim& sim) { sim.module(1, 239).silent(); }) << response << QStringList{"*"} << false
        << "Device does not respond\nUsualThread::hardResponse, hub == 1, hardwareIdentifier == 0xef, commandIdentifier "
           "== 0x%ID, !waitMessage(hub, hardwareIdentifier, Hardware::General::Message::RePing, commandIdentifier, "
           "Hardware::Property::SoftTimeout)\n[2] LH transceiver";

    // The index goes out as two bytes, high byte first: 102 is 0x66 and becomes 0066.
    QTest::newRow("tctx") << 1 << Nothing << Steps([](ProbeThread& p) { return p.tctx(102); })
                          << QStringList{"1 TSet 0066"} << true << Before;
}

void CommonStepsTest::steps()
{
    QFETCH(int, hubs);
    QFETCH(SimScript, setup);
    QFETCH(Steps, steps);
    QFETCH(QStringList, frames);
    QFETCH(bool, result);
    QFETCH(QString, error);

    // The number of hubs is set before the steps run, because checkHubs(), apply(), reset() and
    // response() take it from Hubs and not from an argument.
    Hubs::instance()->setHubs(quint8(hubs));
    setup(m_sim);
    bool actual = !result;
    QString actualError;
    const QList<SimFrame> received = run(steps, actual, actualError);
    QStringList words;
    for (const SimFrame& frame : received)
        words << word(frame);
    // Both lists go through settled(), so pings may come in a different order but must be
    // complete, and the remaining frames have to match in sequence.
    if (frames != QStringList{"*"})
        QCOMPARE(settled(words), settled(frames));
    QCOMPARE(actual, result);
    // The error quotes the identifier of the command that got no answer, which is the last frame
    // sent in those rows. It is taken from the second payload byte and put in place of %ID as two
    // hex digits, so 10 becomes 0a.
    const int last = received.isEmpty() ? 0 : quint8(received.last().payload().at(1));
    QCOMPARE(actualError, error.replace(QLatin1String("%ID"), QStringLiteral("%1").arg(last, 2, 16, QLatin1Char('0'))));
}

// Runs both checks on identical readings, external 10999 and internal 12000. The further hub
// passes on its internal supply alone, while the main unit is refused for the external one.
void CommonStepsTest::furtherHubRunsOnEitherSupply()
{
    // The same readings on both hubs: enough for a further hub, not for the main unit.
    supply(0, 10999, 12000)(m_sim);
    supply(1, 10999, 12000)(m_sim);
    Hubs::instance()->setHubs(2);
    bool result = false;
    QString error;
    run([](ProbeThread& p) { return p.checkHub(1); }, result, error);
    QVERIFY(result);
    QCOMPARE(error, Before);
    run([](ProbeThread& p) { return p.checkHead(); }, result, error);
    QVERIFY(!result);
    QCOMPARE(error, low("Low external supply voltage", ExternalLow.arg(10999)));
}

// A pause can only be seen as the gap before the next frame, so the steps end with txStop(), whose
// TStop frame marks the end of the last pause.
void CommonStepsTest::pauses_data()
{
    QTest::addColumn<SimScript>("setup");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("frames"); // the runs of one command in order, each with its count
    QTest::addColumn<QStringList>("pauses"); // at least this many ms after the run of that command

    QTest::newRow("apply") << Nothing << Steps([](ProbeThread& p) { return p.apply() && p.txStop(); })
                           << QStringList{"SApply 2", "TStop 1"} << QStringList{"SApply 10"};
    QTest::newRow("reset") << Nothing << Steps([](ProbeThread& p) { return p.reset() && p.txStop(); })
                           << QStringList{"SReset 2", "TStop 1"} << QStringList{"SReset 10"};
    // The scripted reply 01 reports a changed index, and the 10 ms pause is expected for that
    // case.
    QTest::newRow("tctx, changed") << SimScript([](ModuleSim& sim) { sim.transmitter().setReply(Command::TSet, "\x01"); })
                                   << Steps([](ProbeThread& p) { return p.tctx(51) && p.txStop(); })
                                   << QStringList{"TSet 1", "TStop 1"} << QStringList{"TSet 10"};
    // Off, the rate, no swap, 10 ms, the switches' reset and its 10 ms.
    QTest::newRow("makeInitAll") << Nothing << Steps([](ProbeThread& p) { return p.makeInitAll() && p.txStop(); })
                                 << QStringList{"RSet 12", "RRate 12", "RSwap 12", "SReset 2", "TStop 1"}
                                 << QStringList{"RSwap 10", "SReset 10"};
    // A single receiver reporting a changed rate is enough for the pause of 100 ms after the run
    // of RRate. The row above has no such reply and asks for no pause there.
    QTest::newRow("makeInitAll, a rate changed, ROff")
        << SimScript([](ModuleSim& sim) {
               // The setting is made inside the script, not while the table is built, because
               // init() switches it off again before the row runs.
               Support::instance()->setROff(true);
               sim.receiver(12).setReply(Command::RRate, "\x01");
           })
        << Steps([](ProbeThread& p) { return p.makeInitAll() && p.txStop(); })
        << QStringList{"RSet/ROff 23", "RRate 12", "RSwap 12", "SReset 2", "TStop 1"}
        << QStringList{"RRate 100", "RSwap 10", "SReset 10"};
}

// Condenses the frames into runs of one command and compares names, counts and order first, then
// the gaps after the runs. The pauses are lower bounds only, so a slow machine does not fail the
// test.
void CommonStepsTest::pauses()
{
    QFETCH(SimScript, setup);
    QFETCH(Steps, steps);
    QFETCH(QStringList, frames);
    QFETCH(QStringList, pauses);

    setup(m_sim);
    bool result = false;
    QString error;
    const QList<SimFrame> received = run(steps, result, error);
    QVERIFY(result);
    QCOMPARE(error, Before);

    // Runs of one command (RSet and ROff alternate in one run), and the gap after each.
    QStringList runs;
    QMap<QString, double> gaps;
    QString current;
    int count = 0;
    for (int i = 0; i < received.size(); ++i) {
        QString name = word(received[i]).section(QLatin1Char(' '), 1, 1);
        // With ROff enabled, RSet and ROff take turns. Without a common name each frame would
        // start a new run of its own.
        if (Support::instance()->ROff() && (name == QLatin1String("RSet") || name == QLatin1String("ROff")))
            name = QStringLiteral("RSet/ROff");
        // A change of command closes the run. The gap reaches from its last frame to the first
        // frame of the next; the count keeps the very first frame from closing a run that does not
        // exist.
        if (name != current && count > 0) {
            runs << QStringLiteral("%1 %2").arg(current).arg(count);
            gaps.insert(current, received[i].time - received[i - 1].time);
            count = 0;
        }
        current = name;
        ++count;
    }
    // The last run has no successor to close it, so it is added here and has no gap.
    runs << QStringLiteral("%1 %2").arg(current).arg(count);
    QCOMPARE(runs, frames);
    for (const QString& pause : pauses) {
        const QString name = pause.section(QLatin1Char(' '), 0, 0);
        const double least = pause.section(QLatin1Char(' '), 1, 1).toDouble();
        // Half a millisecond is allowed for inaccuracy of the time stamps, so 9.5 ms satisfies a
        // pause of 10. A command that did not occur yields a gap of 0 and fails.
        QVERIFY2(gaps.value(name) >= least - 0.5, qPrintable(QStringLiteral("%1: %2 ms").arg(name).arg(gaps.value(name))));
    }

    // Whatever the step sent is switched off, to the rate of the settings and unswapped.
    for (const SimFrame& frame : received) {
        // The spaces around the command names matter: they match a whole name that is followed by
        // data, as in "4 RSet 00".
        const QString text = word(frame);
        if (text.contains(QLatin1String(" RSet ")) || text.contains(QLatin1String(" RRate ")) || text.contains(QLatin1String(" RSwap ")))
            QVERIFY2(text.endsWith(QLatin1String(" 00")), qPrintable(text));
        if (text.contains(QLatin1String(" ROff ")))
            QVERIFY2(text.endsWith(QLatin1String(" 01")), qPrintable(text));
    }
}

void CommonStepsTest::switchChannels_data()
{
    QTest::addColumn<ChannelsElectrodes>("channels");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("result");

    QTest::newRow("channel 1 alone") << channels({{1, 0, 10, 0, 5}}) << QStringList{"2 SCfg 010a", "2 SCfg 0205"}
                                     << true;
    // The first electrode of the line, 7, is higher than the second, 3, so the receiver of channel
    // 0, identifier 5, is told to swap.
    QTest::newRow("channel 0 downwards: swap") << channels({{0, 0, 7, 0, 3}})
                                               << QStringList{"2 SCfg 0107", "2 SCfg 0103", "5 RSwap 01"} << true;
    // Neighbouring channels share electrodes: 2 ends channel 0 and starts channel 1, and 3 does so
    // for channels 1 and 2. Six ends thus need only four frames.
    QTest::newRow("channels 0, 1 and 2") << channels({{0, 0, 1, 0, 2}, {1, 0, 2, 0, 3}, {2, 0, 3, 0, 4}})
                                         << QStringList{"2 SCfg 0101", "2 SCfg 0102", "2 SCfg 0203", "2 SCfg 0204"} << true;
    QTest::newRow("odd channels: swap on a line whose channel is not asked for")
        << channels({{1, 0, 9, 0, 4}, {3, 0, 3, 0, 12}})
        << QStringList{"2 SCfg 0109", "2 SCfg 0204", "2 SCfg 0203", "7 RSwap 01", "2 SCfg 030c"} << true;
    QTest::newRow("channel 10 on the second block") << channels({{10, 0, 40, 0, 41}})
                                                    << QStringList{"3 SCfg 0628", "3 SCfg 0629"} << true;
    // When a line joins two hubs, it is also switched off with SOff on one switch per hub: the
    // second switch on the hub of the first electrode, and the first switch on the hub of the
    // other. The electrode numbers do not influence this choice.
    QTest::newRow("across hubs") << channels({{0, 0, 48, 1, 2}})
                                 << QStringList{"3 SCfg 0130", "102 SCfg 0102", "3 SOff 01", "102 SOff 01"} << true;
    QTest::newRow("across hubs, downwards: no swap") << channels({{2, 1, 20, 0, 3}})
                                                     << QStringList{"102 SCfg 0214", "2 SCfg 0203", "103 SOff 02", "2 SOff 02"}
                                                     << true;
    // An invalid electrode or channel makes the call return false before a frame is sent, and the
    // error keeps its earlier text. A caller cannot expect an explanation there.
    QTest::newRow("electrode 50: no block, no text") << channels({{0, 0, 50, 0, 3}}) << QStringList{} << false;
    QTest::newRow("channel 11: no line") << channels({{11, 0, 1, 0, 2}}) << QStringList{} << false;
}

void CommonStepsTest::switchChannels()
{
    QFETCH(ChannelsElectrodes, channels);
    QFETCH(QStringList, frames);
    QFETCH(bool, result);

    bool actual = !result;
    QString error;
    const QList<SimFrame> received = run([channels](ProbeThread& p) { return p.switchChannels(channels); }, actual, error);
    QStringList words;
    for (const SimFrame& frame : received)
        words << word(frame);
    // The words are compared without settled(), so the order of the frames is part of the
    // expectation.
    QCOMPARE(words, frames);
    QCOMPARE(actual, result);
    QCOMPARE(error, Before);
}

void CommonStepsTest::switchedLinesReachTheSwitches()
{
    // As the procedures do it: the lines, 10 ms, then apply.
    const ChannelsElectrodes map = channels({{0, 0, 1, 0, 2}, {1, 0, 2, 0, 3}, {2, 0, 3, 1, 30}});
    bool result = false;
    QString error;
    Hubs::instance()->setHubs(2);
    run([map](ProbeThread& p) { return p.switchChannels(map) && p.delay(10) && p.apply(); }, result, error);
    QVERIFY(result);
    const SimSetup setup = m_sim.setup();
    QCOMPARE(setup.electrodes(1), (QList<QPair<quint8, quint8>>{{0, 1}, {0, 2}}));
    QCOMPARE(setup.electrodes(2), (QList<QPair<quint8, quint8>>{{0, 3}, {1, 30}}));
    QCOMPARE(setup.switches.value(0).value(3).offLines, QSet<quint8>{2});
    QCOMPARE(setup.switches.value(1).value(2).offLines, QSet<quint8>{2});
}

QTEST_GUILESS_MAIN(CommonStepsTest)
#include "CommonStepsTest.moc"
