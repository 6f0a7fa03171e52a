// The module operations of ModuleThread on the bus, run by a probe worker against the module simulator
// with two hubs: the frames each operation sends, what it makes of the replies, its result and its texts
// when a module is silent, answers with the wrong length or a frame cannot be written.

#include "SystemBench.h"
#include "ProbeThread.h"

#include "hardware/Factors.h"
#include "hardware/Sensors.h"
#include "hardware/ShortCircuit.h"
#include "hardware/Support.h"

#include <QTest>

#include <algorithm>
#include <functional>

using Steps = std::function<bool(ProbeThread&, QString& out)>;
// Makes the function type usable as a column, so that a row can carry the calls it wants to make.
Q_DECLARE_METATYPE(Steps)

namespace {

using namespace SimCodes;

// Written as the error text before the steps run. Finding it unchanged afterwards shows that an
// operation left no error text, which an empty start value could not tell from a cleared one.
const QString Before = QStringLiteral("before");

// "frame identifier, command name, data after the command identifier", as the simulator saw it.
QString word(const SimFrame& frame)
{
    const QByteArray payload = frame.payload();
    // An empty payload has no command byte, so it must not reach the lookup. Together with unknown
    // commands it ends in the "?" form below, which shows the payload whole.
    const Exchange* exchange = payload.isEmpty() ? nullptr : SimCodes::exchange(quint8(payload.at(0)));
    if (exchange == nullptr)
        return QString::number(frame.frameId()) + QStringLiteral(" ? ") + QString::fromLatin1(payload.toHex());
    // Drops the command byte and, where the command has one, the identifier byte, because that
    // changes from send to send. TSet with index 0x0233 thus becomes "1 TSet 0233", whatever its
    // identifier was.
    const QByteArray data = payload.mid(exchange->identified ? 2 : 1);
    QString text = QString::number(frame.frameId()) + QLatin1Char(' ') + QLatin1String(exchange->name);
    // Without data no space is added, so a bare command reads "5 Ping".
    if (!data.isEmpty())
        text += QLatin1Char(' ') + QString::fromLatin1(data.toHex());
    return text;
}

// Tells whether the second payload byte is a command identifier. It must be asked before that byte
// is read, since a command without an identifier may have data there or nothing.
bool identified(const SimFrame& frame)
{
    const Exchange* exchange = frame.payload().isEmpty() ? nullptr : SimCodes::exchange(quint8(frame.payload().at(0)));
    return exchange != nullptr && exchange->identified;
}

// Two lower-case digits with a leading zero, the form in which the error texts write module
// numbers and identifiers: 5 gives "05".
QString hex2(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// A QSet has no fixed order. The values are sorted as numbers before they become text, so 2 would
// come before 10.
QString sorted(QSet<quint8> set)
{
    QList<quint8> list = set.values();
    std::sort(list.begin(), list.end());
    QStringList items;
    for (const quint8 value : list)
        items << QString::number(value);
    return items.join(QLatin1Char(','));
}

// Builds the three-line text of a reply that did not come in time: the user text, the condition,
// then the module and a picture of the awaited frame. In the picture, 0xXX stands for a byte whose
// value does not matter. The caller's "%ID" survives the arg() calls, which replace only numbered
// places, and is filled in after the run.
QString timeOut(int milliseconds, const char* module, const char* picture)
{
    return QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == %1, time.elapsed() >= timeOut\n%2 %3")
        .arg(milliseconds)
        .arg(QLatin1String(module), QLatin1String(picture));
}

// Text of hardResponse() when a module stays silent. The hub appears here as counted in the code,
// from 0, while the name in the last line counts from 1: hub 1 goes with "[2] Switch #1".
QString noResponse(int hub, int module, const char* name)
{
    return QStringLiteral("Device does not respond\nUsualThread::hardResponse, hub == %1, hardwareIdentifier == 0x%2, "
                          "commandIdentifier == 0x%ID, !waitMessage(hub, hardwareIdentifier, "
                          "Hardware::General::Message::RePing, commandIdentifier, Hardware::Property::SoftTimeout)\n%3")
        .arg(hub)
        .arg(hex2(module), QLatin1String(name));
}

const SimScript Nothing = [](ModuleSim&) {};

// Returns a setup that switches ROff support on and then runs the rest. It has to happen inside
// the script: the data function runs before init(), which turns the support off again ahead of
// each row. The inner script is captured by value because the argument is gone by then.
SimScript withROff(const SimScript& more = Nothing)
{
    return [more](ModuleSim& sim) {
        Support::instance()->setROff(true);
        more(sim);
    };
}

} // namespace

// Drives the operations through a probe thread and looks at them from both ends: the frames that
// reached the simulator, and the result, output and error text on the caller's side. A row carries
// a setup for the simulator and the steps for the probe, and run() brings the two together. Bench
// and simulator serve the whole class, so init() has to undo what a row changed.
class OperationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void operations_data();
    void operations();
    void setForms_data();
    void setForms();
    void silentModuleCostsItsTimeOut_data();
    void silentModuleCostsItsTimeOut();
    void supplyReadingsGoToSensors_data();
    void supplyReadingsGoToSensors();
    void shortCircuitIsSetBeforeSending_data();
    void shortCircuitIsSetBeforeSending();
    void rxConvert_data();
    void rxConvert();

private:
    // What a row of operations or setForms did.
    struct Outcome
    {
        // Kept beside the words because those leave out the command identifiers, which the tests
        // still need for the order check and the error texts.
        QList<SimFrame> received;
        QStringList words;
        bool result;
        QString out;
        QString error;
    };

    // The columns of operations and setForms: the simulator's setup, the steps, the words of the frames they
    // send, their result, what they write out and the error text after them.
    static void addOperationColumns();
    // Runs the steps on a fresh probe; the frames the simulator got meanwhile, in order.
    QList<SimFrame> run(const Steps& steps, bool& result, QString& out, QString& error, double* elapsed = nullptr);
    // The row's setup, then its steps.
    Outcome runRow();

    // Must stay ahead of the two references: members are initialised in the order of declaration,
    // and both references are taken from it.
    SystemBench m_bench{2};
    ModuleSim& m_sim = m_bench.sim();
    BusHarness& m_harness = m_bench.harness();
};

// Runs once. If either step fails, Qt Test does not run the other tests, which would have no bus
// to work on.
void OperationsTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
    QVERIFY(m_bench.connectHarness());
}

// Runs before each row. Rows silence modules, change replies and turn settings on without undoing
// it, and later rows count on the defaults: receiver 5 is silent in one row and has to answer in
// the next ones that use it.
void OperationsTest::init()
{
    m_sim.reset();
    // Left on by the rows of shortCircuitIsSetBeforeSending() that make the send fail.
    m_harness.setRefuseWrites(false);
    Support::instance()->setROff(false);
    // Factors are shared by the process; rxConvert() has a row that needs a receiver without one.
    Factors::instance()->clearHardwareIdentifiersFactors();
}

// Runs the steps in a probe thread and hands back what the simulator received. The outputs are
// filled only when the probe has finished.
QList<SimFrame> OperationsTest::run(const Steps& steps, bool& result, QString& out, QString& error, double* elapsed)
{
    // Forgets the frames of earlier runs. The row's setup has already been applied by now and has
    // to remain in force.
    m_sim.clear();
    // Capturing by reference works because the harness returns after the probe is done, while the
    // steps and the output string still exist.
    ProbeThread probe([&](ProbeThread& self) {
        self.setError(Before);
        return steps(self, out);
    });
    // On this path result and error keep the caller's values. Callers that compare the result
    // therefore start it with the opposite of what they expect, so that an unfinished run cannot
    // pass.
    if (!m_harness.run(&probe))
        return {};
    result = probe.result();
    error = probe.error();
    if (elapsed != nullptr)
        *elapsed = probe.elapsed();
    // A frame that gets no reply may still be on its way; whatever else comes in the next moment counts too.
    QTest::qWait(20);
    return m_sim.received();
}

// Shared so that runRow() can fetch the setup, steps and result by the same names in both tests.
// The rows must supply their values in this order.
void OperationsTest::addOperationColumns()
{
    QTest::addColumn<SimScript>("setup");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("out");
    // %ID stands for the command identifier of the last command sent.
    QTest::addColumn<QString>("error");
}

OperationsTest::Outcome OperationsTest::runRow()
{
    // QFETCH looks a column up by name in the current row, so it also works in a helper that the
    // test calls.
    QFETCH(SimScript, setup);
    QFETCH(Steps, steps);
    QFETCH(bool, result);

    setup(m_sim);
    Outcome outcome;
    // Starts wrong on purpose: if the run does not finish, the comparison of the result fails.
    outcome.result = !result;
    outcome.received = run(steps, outcome.result, outcome.out, outcome.error);
    for (const SimFrame& frame : outcome.received)
        outcome.words << word(frame);
    return outcome;
}

// One operation per row. The output variables inside the steps start with values that differ from
// the expected ones wherever a row is to show that an operation wrote them, or left them alone.
void OperationsTest::operations_data()
{
    addOperationColumns();

    const QString unchanged = Before;

    QTest::newRow("hardResponse") << Nothing << Steps([](ProbeThread& p, QString&) { return p.hardResponse(0, 5); })
                                  << QStringList{"5 Ping"} << true << QString() << unchanged;
    // One Ping and no second try. The text names the failed check and the module.
    QTest::newRow("hardResponse, silent") << SimScript([](ModuleSim& sim) { sim.receiver(5).silent(); })
                                          << Steps([](ProbeThread& p, QString&) { return p.hardResponse(0, 5); })
                                          << QStringList{"5 Ping"} << false << QString()
                                          << noResponse(0, 5, "[1] Input voltage receiver #01");
    // Module 2 on hub 1 has the frame identifier 102, that is 1 times 100 plus 2.
    QTest::newRow("hardResponse, hub 1, silent") << SimScript([](ModuleSim& sim) { sim.switchModule(1, 0).silent(); })
                                                 << Steps([](ProbeThread& p, QString&) { return p.hardResponse(1, 2); })
                                                 << QStringList{"102 Ping"} << false << QString()
                                                 << noResponse(1, 2, "[2] Switch #1");
    // Starts as answered, so the silent row shows that softResponse() really writes false.
    const Steps soft = [](ProbeThread& p, QString& out) {
        bool answered = true;
        const bool result = p.softResponse(0, 7, answered);
        out = QStringLiteral("answered=") + flag(answered);
        return result;
    };
    QTest::newRow("softResponse") << Nothing << soft << QStringList{"7 Ping"} << true << "answered=1" << unchanged;
    // Silence is an answer here and not a failure: the result stays true and no error text is
    // written.
    QTest::newRow("softResponse, silent") << SimScript([](ModuleSim& sim) { sim.receiver(7).silent(); }) << soft
                                          << QStringList{"7 Ping"} << true << "answered=0" << unchanged;

    // The odd start value shows up again in the output when info() fails, which proves that it
    // does not touch the value then.
    const Steps firmware = [](ProbeThread& p, QString& out) {
        quint16 value = 7777;
        const bool result = p.info(0, 1, value);
        out = QStringLiteral("firmware=%1").arg(value);
        return result;
    };
    // 0x0207 is 2 times 256 plus 7, or 519.
    QTest::newRow("info") << SimScript([](ModuleSim& sim) { sim.transmitter().setFirmware(0x0207); }) << firmware
                          << QStringList{"1 Firmware"} << true << "firmware=519" << unchanged;
    // A reply with one data byte too many is not taken as the reply, so the wait runs to its end
    // and the text is that of a timeout. The picture gives the awaited form: frame 1, code 0x0e
    // (14, ReFirmware), the identifier and two data bytes.
    QTest::newRow("info, reply a byte long") << SimScript([](ModuleSim& sim) { sim.transmitter().wrongLength(1); })
                                             << firmware << QStringList{"1 Firmware"} << false << "firmware=7777"
                                             << timeOut(15, "[1] Transmitter", "[0x00000001|0x0e.0x%ID.0xXX.0xXX]");
    QTest::newRow("info, reply a byte short") << SimScript([](ModuleSim& sim) { sim.transmitter().wrongLength(-1); })
                                              << firmware << QStringList{"1 Firmware"} << false << "firmware=7777"
                                              << timeOut(15, "[1] Transmitter", "[0x00000001|0x0e.0x%ID.0xXX.0xXX]");
    // A reply must carry the identifier of the command just sent. A late one to an earlier command
    // is passed over, and the wait goes on until its time is up.
    QTest::newRow("info, reply to the command before")
        << SimScript([](ModuleSim& sim) { sim.transmitter().wrongIdentifier(); }) << firmware << QStringList{"1 Firmware"}
        << false << "firmware=7777" << timeOut(15, "[1] Transmitter", "[0x00000001|0x0e.0x%ID.0xXX.0xXX]");
    // Module 239 on hub 1 is frame 339. The module number is larger than the step of 100 between
    // hubs, so the hub cannot be read off the hundreds digit.
    QTest::newRow("info, hub 1") << SimScript([](ModuleSim& sim) { sim.module(1, 239).setFirmware(0x1234); })
                                 << Steps([](ProbeThread& p, QString& out) {
                                        quint16 value = 0;
                                        const bool result = p.info(1, 239, value);
                                        out = QString::number(value, 16);
                                        return result;
                                    })
                                 << QStringList{"339 Firmware"} << true << "1234" << unchanged;
    // A further hub is given 35 ms instead of 15. 0x153 is 339.
    QTest::newRow("info, hub 1, silent") << SimScript([](ModuleSim& sim) { sim.module(1, 239).silent(); })
                                         << Steps([](ProbeThread& p, QString&) {
                                                quint16 value = 0;
                                                return p.info(1, 239, value);
                                            })
                                         << QStringList{"339 Firmware"} << false << QString()
                                         << timeOut(35, "[2] LH transceiver", "[0x00000153|0x0e.0x%ID.0xXX.0xXX]");

    QTest::newRow("smCharge on") << Nothing << Steps([](ProbeThread& p, QString&) { return p.smCharge(0, true); })
                                 << QStringList{"0 SMSetC 01"} << true << QString() << unchanged;
    QTest::newRow("smCharge off, hub 1") << Nothing << Steps([](ProbeThread& p, QString&) { return p.smCharge(1, false); })
                                         << QStringList{"100 SMSetC 00"} << true << QString() << unchanged;
    // A silent supply manager does not make smCharge() fail, in contrast to smReset() below.
    QTest::newRow("smCharge, silent") << SimScript([](ModuleSim& sim) { sim.supplyManager().silent(); })
                                      << Steps([](ProbeThread& p, QString&) { return p.smCharge(0, true); })
                                      << QStringList{"0 SMSetC 01"} << true << QString() << unchanged;
    QTest::newRow("smReset") << Nothing << Steps([](ProbeThread& p, QString&) { return p.smReset(1); })
                             << QStringList{"100 SMReset"} << true << QString() << unchanged;
    // The awaited code 0x1d is 29, ReSMReset. This reply has no data, so the picture ends with the
    // identifier.
    QTest::newRow("smReset, silent") << SimScript([](ModuleSim& sim) { sim.supplyManager().silent(); })
                                     << Steps([](ProbeThread& p, QString&) { return p.smReset(0); })
                                     << QStringList{"0 SMReset"} << false << QString()
                                     << timeOut(15, "[1] Supply manager", "[0x00000000|0x1d.0x%ID]");
    // Makes the steps for either supply. The flag is captured by value since the steps run long
    // after this call has returned.
    const auto smRead = [](bool internal) {
        return Steps([internal](ProbeThread& p, QString& out) {
            quint16 value = 0;
            const bool result = p.smRead(0, internal, value);
            out = QString::number(value, 16);
            return result;
        });
    };
    // The reply's first byte is the high one: 12 34 is read as 0x1234.
    QTest::newRow("smRead internal") << SimScript([](ModuleSim& sim) { sim.supplyManager().setReply(Command::SMRead, "\x12\x34"); })
                                     << smRead(true) << QStringList{"0 SMRead 01"} << true << "1234" << unchanged;
    // Of the 32-bit word set in the simulator, the operation delivers the low 16 bits, fedc.
    QTest::newRow("smRead external") << SimScript([](ModuleSim& sim) { sim.supplyManager().setWord(0x1234fedc); })
                                     << smRead(false) << QStringList{"0 SMRead 00"} << true << "fedc" << unchanged;
    // The flag goes first as 01 and the value follows with its high byte first.
    QTest::newRow("smWrite") << Nothing << Steps([](ProbeThread& p, QString&) { return p.smWrite(1, true, 0xabcd); })
                             << QStringList{"100 SMWrite 01abcd"} << true << QString() << unchanged;

    // Starts as changed. A reply of "not changed" must therefore write false, and a missing reply
    // must leave true standing.
    const auto txSet = [](quint16 index) {
        return Steps([index](ProbeThread& p, QString& out) {
            bool changed = true;
            const bool result = p.txSet(index, changed);
            out = QStringLiteral("changed=") + flag(changed);
            return result;
        });
    };
    // The reply's data byte 01 means that the index was changed.
    QTest::newRow("txSet, changed") << SimScript([](ModuleSim& sim) { sim.transmitter().setReply(Command::TSet, "\x01"); })
                                    << txSet(0x0233) << QStringList{"1 TSet 0233"} << true << "changed=1" << unchanged;
    // 2047, the highest index, goes out as 07 ff.
    QTest::newRow("txSet, unchanged") << Nothing << txSet(2047) << QStringList{"1 TSet 07ff"} << true << "changed=0"
                                      << unchanged;
    // The result is false and the variable keeps its start value, so a caller must not read it
    // after a failure. Index 51 is 0x33, and the awaited 0x2f is 47, ReTSet.
    QTest::newRow("txSet, silent: changed untouched")
        << SimScript([](ModuleSim& sim) { sim.transmitter().silent(); }) << txSet(51) << QStringList{"1 TSet 0033"} << false
        << "changed=1" << timeOut(15, "[1] Transmitter", "[0x00000001|0x2f.0x%ID.0xXX]");
    QTest::newRow("txPositive") << Nothing << Steps([](ProbeThread& p, QString&) { return p.txPositive(); })
                                << QStringList{"1 TAB"} << true << QString() << unchanged;
    // Pulse and stop commands wait 10 ms, less than the 15 ms of the ordinary ones.
    QTest::newRow("txPositive, silent") << SimScript([](ModuleSim& sim) { sim.transmitter().silent(); })
                                        << Steps([](ProbeThread& p, QString&) { return p.txPositive(); })
                                        << QStringList{"1 TAB"} << false << QString()
                                        << timeOut(10, "[1] Transmitter", "[0x00000001|0x2e.0x%ID]");
    QTest::newRow("txNegative") << Nothing << Steps([](ProbeThread& p, QString&) { return p.txNegative(); })
                                << QStringList{"1 TBA"} << true << QString() << unchanged;
    QTest::newRow("txDischarge: no reply awaited") << Nothing
                                                   << Steps([](ProbeThread& p, QString&) { return p.txDischarge(); })
                                                   << QStringList{"1 TDischarge"} << true << QString() << unchanged;
    QTest::newRow("txStop") << Nothing << Steps([](ProbeThread& p, QString&) { return p.txStop(); })
                            << QStringList{"1 TStop"} << true << QString() << unchanged;
    QTest::newRow("txStop, silent") << SimScript([](ModuleSim& sim) { sim.transmitter().silent(); })
                                    << Steps([](ProbeThread& p, QString&) { return p.txStop(); }) << QStringList{"1 TStop"}
                                    << false << QString() << timeOut(10, "[1] Transmitter", "[0x00000001|0x2b.0x%ID]");
    // Starts with 1, which is what the row with the wrong reply length expects to find untouched.
    const Steps txRead = [](ProbeThread& p, QString& out) {
        quint16 value = 1;
        const bool result = p.txRead(value);
        out = QString::number(value, 16);
        return result;
    };
    QTest::newRow("txRead") << SimScript([](ModuleSim& sim) { sim.transmitter().setWord(0xabcd); })
                            << txRead << QStringList{"1 TRead"} << true << "abcd" << unchanged;
    QTest::newRow("txRead, reply a byte long") << SimScript([](ModuleSim& sim) { sim.transmitter().wrongLength(1); })
                                               << txRead << QStringList{"1 TRead"} << false << "1"
                                               << timeOut(15, "[1] Transmitter", "[0x00000001|0x29.0x%ID.0xXX.0xXX]");
    QTest::newRow("txWrite") << Nothing << Steps([](ProbeThread& p, QString&) { return p.txWrite(0xbeef); })
                             << QStringList{"1 TWrite beef"} << true << QString() << unchanged;
    // Writing to the module allows 100 ms, far more than reading. The awaited 0x28 is 40,
    // ReTWrite.
    QTest::newRow("txWrite, silent") << SimScript([](ModuleSim& sim) { sim.transmitter().silent(); })
                                     << Steps([](ProbeThread& p, QString&) { return p.txWrite(1); })
                                     << QStringList{"1 TWrite 0001"} << false << QString()
                                     << timeOut(100, "[1] Transmitter", "[0x00000001|0x28.0x%ID]");

    // The reply byte is 2 and still counts as changed, so the test is for something other than
    // zero and not for exactly 1.
    QTest::newRow("tcSet") << SimScript([](ModuleSim& sim) { sim.transmitterController().setReply(Command::TCSet, "\x02"); })
                           << Steps([](ProbeThread& p, QString& out) {
                                  bool changed = false;
                                  const bool result = p.tcSet(true, changed);
                                  out = QStringLiteral("changed=") + flag(changed);
                                  return result;
                              })
                           << QStringList{"239 TCSet 01"} << true << "changed=1" << unchanged;
    QTest::newRow("tcPositive") << Nothing << Steps([](ProbeThread& p, QString&) { return p.tcPositive(); })
                                << QStringList{"239 TCAB"} << true << QString() << unchanged;
    QTest::newRow("tcNegative") << Nothing << Steps([](ProbeThread& p, QString&) { return p.tcNegative(); })
                                << QStringList{"239 TCBA"} << true << QString() << unchanged;
    // Module 239 appears in the text as the LH transceiver although the transmitter controller was
    // addressed, because both have the same number. 0x5c is 92, ReTCStop.
    QTest::newRow("tcStop, silent") << SimScript([](ModuleSim& sim) { sim.transmitterController().silent(); })
                                    << Steps([](ProbeThread& p, QString&) { return p.tcStop(); })
                                    << QStringList{"239 TCStop"} << false << QString()
                                    << timeOut(10, "[1] LH transceiver", "[0x000000ef|0x5c.0x%ID]");

    // The module number 3 is given outright here and the last two arguments follow as single
    // bytes: 4 and 30 become 04 1e.
    QTest::newRow("swConfigure") << Nothing << Steps([](ProbeThread& p, QString&) { return p.swConfigure(1, 3, 4, 30); })
                                 << QStringList{"103 SCfg 041e"} << true << QString() << unchanged;
    QTest::newRow("swOff") << Nothing << Steps([](ProbeThread& p, QString&) { return p.swOff(0, 2, 5); })
                           << QStringList{"2 SOff 05"} << true << QString() << unchanged;
    // Takes the first switch, module 2, on the given hub; swBNOff() below takes the second, module
    // 3.
    QTest::newRow("swAMOff") << Nothing << Steps([](ProbeThread& p, QString&) { return p.swAMOff(1, 6); })
                             << QStringList{"102 SOff 06"} << true << QString() << unchanged;
    QTest::newRow("swBNOff") << Nothing << Steps([](ProbeThread& p, QString&) { return p.swBNOff(0, 1); })
                             << QStringList{"3 SOff 01"} << true << QString() << unchanged;
    QTest::newRow("swApply") << Nothing << Steps([](ProbeThread& p, QString&) { return p.swApply(0, 3); })
                             << QStringList{"3 SApply"} << true << QString() << unchanged;
    // Frame 0x67 is 103, module 3 on hub 1, and the wait is the longer one of a further hub. 0x3d
    // is 61, ReSReset.
    QTest::newRow("swReset, hub 1, silent") << SimScript([](ModuleSim& sim) { sim.switchModule(1, 1).silent(); })
                                            << Steps([](ProbeThread& p, QString&) { return p.swReset(1, 3); })
                                            << QStringList{"103 SReset"} << false << QString()
                                            << timeOut(35, "[2] Switch #2", "[0x00000067|0x3d.0x%ID]");

    // The data byte selects the rate: 01 for sixty and 00 for fifty. Changed starts false, so the
    // rows that expect changed=1 show that it was written.
    const auto rxRate = [](quint8 receiver, bool sixty) {
        return Steps([receiver, sixty](ProbeThread& p, QString& out) {
            bool changed = false;
            const bool result = p.rxRate(receiver, sixty, changed);
            out = QStringLiteral("changed=") + flag(changed);
            return result;
        });
    };
    QTest::newRow("rxRate sixty") << SimScript([](ModuleSim& sim) { sim.receiver(5).setReply(Command::RRate, "\x01"); })
                                  << rxRate(5, true) << QStringList{"5 RRate 01"} << true << "changed=1" << unchanged;
    QTest::newRow("rxRate fifty") << Nothing << rxRate(4, false) << QStringList{"4 RRate 00"} << true << "changed=0"
                                  << unchanged;
    // Uses the same command as the other two rates, with 02 as its data byte.
    QTest::newRow("rxRate500") << SimScript([](ModuleSim& sim) { sim.receiver(7).setReply(Command::RRate, "\x01"); })
                               << Steps([](ProbeThread& p, QString& out) {
                                      bool changed = false;
                                      const bool result = p.rxRate500(7, changed);
                                      out = QStringLiteral("changed=") + flag(changed);
                                      return result;
                                  })
                               << QStringList{"7 RRate 02"} << true << "changed=1" << unchanged;
    QTest::newRow("rxSwap") << Nothing << Steps([](ProbeThread& p, QString&) { return p.rxSwap(6, true); })
                            << QStringList{"6 RSwap 01"} << true << QString() << unchanged;
    QTest::newRow("rxOff, supported") << withROff() << Steps([](ProbeThread& p, QString&) { return p.rxOff(5, true); })
                                      << QStringList{"5 ROff 01"} << true << QString() << unchanged;
    // Without support the call succeeds and stays off the bus, so callers need not check for
    // support first.
    QTest::newRow("rxOff, unsupported: nothing sent")
        << Nothing << Steps([](ProbeThread& p, QString&) { return p.rxOff(5, true); }) << QStringList{} << true
        << QString() << unchanged;
    // With support switched on a missing reply is a failure like others. Module 9 is input channel
    // #05, and 0x49 is 73, ReROff.
    QTest::newRow("rxOff, supported, silent")
        << withROff([](ModuleSim& sim) { sim.receiver(9).silent(); })
        << Steps([](ProbeThread& p, QString&) { return p.rxOff(9, false); }) << QStringList{"9 ROff 00"} << false
        << QString() << timeOut(15, "[1] Input voltage receiver #05", "[0x00000009|0x49.0x%ID]");
    // Switching a receiver on sends RSet first and then ROff with the opposite flag, 00.
    QTest::newRow("rxSet 5 on, ROff supported") << withROff()
                                                << Steps([](ProbeThread& p, QString&) { return p.rxSet(5, true); })
                                                << QStringList{"5 RSet 01", "5 ROff 00"} << true << QString()
                                                << unchanged;
    QTest::newRow("rxSet 5 off, ROff supported") << withROff()
                                                 << Steps([](ProbeThread& p, QString&) { return p.rxSet(5, false); })
                                                 << QStringList{"5 RSet 00", "5 ROff 01"} << true << QString()
                                                 << unchanged;
    QTest::newRow("rxSet 5 on, ROff unsupported") << Nothing
                                                  << Steps([](ProbeThread& p, QString&) { return p.rxSet(5, true); })
                                                  << QStringList{"5 RSet 01"} << true << QString() << unchanged;
    // The output current receiver gets no ROff even when it is supported, unlike input channel 5
    // above.
    QTest::newRow("rxSet 4 on, ROff supported") << withROff()
                                                << Steps([](ProbeThread& p, QString&) { return p.rxSet(4, true); })
                                                << QStringList{"4 RSet 01"} << true << QString() << unchanged;
    // ROff follows only if RSet was answered. Here it was not, so a single frame goes out and the
    // error is that of RSet: 0x4f is 79, ReRSet.
    QTest::newRow("rxSet, silent: no ROff") << withROff([](ModuleSim& sim) { sim.receiver(15).silent(); })
                                            << Steps([](ProbeThread& p, QString&) { return p.rxSet(15, true); })
                                            << QStringList{"15 RSet 01"} << false << QString()
                                            << timeOut(15, "[1] Input voltage receiver #11", "[0x0000000f|0x4f.0x%ID]");
    // Goes to the broadcast address 255 and not to a single receiver. The argument 10 takes two
    // bytes, 00 0a.
    QTest::newRow("rxStart") << Nothing << Steps([](ProbeThread& p, QString&) { return p.rxStart(10); })
                             << QStringList{"255 RStart 000a"} << true << QString() << unchanged;
    QTest::newRow("rxStop") << Nothing << Steps([](ProbeThread& p, QString&) { return p.rxStop(); })
                            << QStringList{"255 RStop"} << true << QString() << unchanged;
    const Steps rxRead = [](ProbeThread& p, QString& out) {
        quint32 value = 0;
        const bool result = p.rxRead(5, value);
        out = QString::number(value, 16);
        return result;
    };
    // The value is the bit pattern of a float. 2.5 is 1.25 times 2, which gives the exponent field
    // 128 and the fraction 0x200000, together 0x40200000.
    QTest::newRow("rxRead: the factor's bits") << SimScript([](ModuleSim& sim) { sim.receiver(5).setFactor(2.5f); })
                                               << rxRead << QStringList{"5 RRead"} << true << "40200000" << unchanged;
    // A value with its top bit set must come through unchanged, which needs an unsigned 32-bit
    // type.
    QTest::newRow("rxRead: a word") << SimScript([](ModuleSim& sim) { sim.receiver(5).setWord(0xdeadbeef); })
                                    << rxRead << QStringList{"5 RRead"} << true << "deadbeef" << unchanged;
    QTest::newRow("rxRead, silent") << SimScript([](ModuleSim& sim) { sim.receiver(5).silent(); }) << rxRead
                                    << QStringList{"5 RRead"} << false << "0"
                                    << timeOut(15, "[1] Input voltage receiver #01",
                                               "[0x00000005|0x4c.0x%ID.0xXX.0xXX.0xXX.0xXX]");
    // 0x3f800000 is the bit pattern of 1.0f, sent with the high byte first.
    QTest::newRow("rxWrite") << Nothing << Steps([](ProbeThread& p, QString&) { return p.rxWrite(8, 0x3f800000); })
                             << QStringList{"8 RWrite 3f800000"} << true << QString() << unchanged;
    // Like txWrite(), this allows 100 ms for the reply. 0x4b is 75, ReRWrite.
    QTest::newRow("rxWrite, silent") << SimScript([](ModuleSim& sim) { sim.receiver(4).silent(); })
                                     << Steps([](ProbeThread& p, QString&) { return p.rxWrite(4, 1); })
                                     << QStringList{"4 RWrite 00000001"} << false << QString()
                                     << timeOut(100, "[1] Output current receiver", "[0x00000004|0x4b.0x%ID]");
}

void OperationsTest::operations()
{
    QFETCH(QStringList, frames);
    QFETCH(bool, result);
    QFETCH(QString, out);
    QFETCH(QString, error);

    const Outcome outcome = runRow();
    // -1 means that no identifier has been seen yet, so the first one is accepted as it is.
    int previous = -1;
    for (const SimFrame& frame : outcome.received) {
        if (!identified(frame))
            continue;
        // Every command takes the identifier after the one before.
        const int identifier = quint8(frame.payload().at(1));
        // Identifiers run from 0 to 254 and start again at 0; 255 does not occur. The check has
        // work to do in rows with more than one command, such as rxSet with ROff.
        if (previous >= 0)
            QCOMPARE(identifier, previous == 254 ? 0 : previous + 1);
        previous = identifier;
    }
    // The order counts here, so RSet followed by ROff would not match ROff followed by RSet.
    // setForms() is looser.
    QCOMPARE(outcome.words, frames);
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.out, out);
    // The text names the last command sent, so the placeholder takes the last identifier seen. In
    // rows that sent nothing previous is still -1, but their text has no placeholder and stays as
    // it is.
    QCOMPARE(outcome.error, QString(error).replace(QLatin1String("%ID"), hex2(previous)));
}

// Covers the overloads that take a set of modules, or that choose the modules themselves from the
// hub or the relay.
void OperationsTest::setForms_data()
{
    // The frames sorted: no caller relies on the order in which a set is visited.
    addOperationColumns();

    QTest::newRow("hardResponse") << Nothing << Steps([](ProbeThread& p, QString&) {
        return p.hardResponse(1, QSet<quint8>{0, 2, 3, 239});
    }) << QStringList{"100 Ping", "102 Ping", "103 Ping", "339 Ping"}
                                  << true << QString() << Before;
    // Both modules are silent, and which is asked first depends on the set. The "?" tells
    // setForms() to accept one Ping to either and to build the error text from the module it
    // finds.
    QTest::newRow("hardResponse, all silent: the first ends it")
        << SimScript([](ModuleSim& sim) {
               sim.receiver(5).silent();
               sim.receiver(6).silent();
           })
        << Steps([](ProbeThread& p, QString&) { return p.hardResponse(0, QSet<quint8>{5, 6}); }) << QStringList{"?"}
        << false << QString() << QString();
    // The set starts with 99, a module that was not asked. Its absence from "0,2" shows that the
    // operation replaces the contents and does not add to them. The silent module 1 is just left
    // out, with no error.
    QTest::newRow("softResponse, 1 silent") << SimScript([](ModuleSim& sim) { sim.transmitter().silent(); })
                                            << Steps([](ProbeThread& p, QString& out) {
                                                   QSet<quint8> answered{99};
                                                   const bool result = p.softResponse(0, {0, 1, 2}, answered);
                                                   out = sorted(answered);
                                                   return result;
                                               })
                                            << QStringList{"0 Ping", "1 Ping", "2 Ping"} << true << "0,2" << Before;
    // This form takes hub, row and relay and finds the switch from the relay.
    const auto configure = [](quint8 relay) {
        return Steps([relay](ProbeThread& p, QString&) { return p.swConfigure(0, 1, relay); });
    };
    // 24 (0x18) is the last relay of the first switch, module 2. The next row has 25 (0x19), the
    // first relay of module 3. The relay number is sent as it is and not counted anew for the
    // second switch.
    QTest::newRow("swConfigure relay 24") << Nothing << configure(24) << QStringList{"2 SCfg 0118"} << true << QString()
                                          << Before;
    QTest::newRow("swConfigure relay 25") << Nothing << configure(25) << QStringList{"3 SCfg 0119"} << true << QString()
                                          << Before;
    QTest::newRow("swConfigure relay 30") << Nothing << configure(30) << QStringList{"3 SCfg 011e"} << true << QString()
                                          << Before;
    // Relays end at 49, so 50 fits neither switch. The call fails before anything is sent and
    // leaves the error text alone, so a caller cannot count on finding a reason there.
    QTest::newRow("swConfigure relay 50: no block, no text")
        << Nothing << configure(50) << QStringList{} << false << QString() << Before;
    QTest::newRow("swApply") << Nothing << Steps([](ProbeThread& p, QString&) { return p.swApply(1); })
                             << QStringList{"102 SApply", "103 SApply"} << true << QString() << Before;
    QTest::newRow("swReset") << Nothing << Steps([](ProbeThread& p, QString&) { return p.swReset(0); })
                             << QStringList{"2 SReset", "3 SReset"} << true << QString() << Before;
    // Module 2 is reset before module 3, and a failure ends the call, so the second switch is left
    // as it was.
    QTest::newRow("swReset, first silent: the second untouched")
        << SimScript([](ModuleSim& sim) { sim.switchModule(0, 0).silent(); })
        << Steps([](ProbeThread& p, QString&) { return p.swReset(0); }) << QStringList{"2 SReset"} << false << QString()
        << timeOut(15, "[1] Switch #1", "[0x00000002|0x3d.0x%ID]");
    // Listed in sorted order and not in sending order: for receiver 5 the RSet goes out before the
    // ROff. Receiver 4 again gets no ROff.
    QTest::newRow("rxSet, ROff supported") << withROff()
                                           << Steps([](ProbeThread& p, QString&) { return p.rxSet({4, 5}, true); })
                                           << QStringList{"4 RSet 01", "5 ROff 00", "5 RSet 01"} << true << QString()
                                           << Before;
    // Starts as changed, so the row in which no receiver reports a change shows that the flag is
    // cleared.
    const auto rates = [](ProbeThread& p, QString& out) {
        bool changed = true;
        const bool result = p.rxRate({4, 5, 6}, false, changed);
        out = QStringLiteral("changed=") + flag(changed);
        return result;
    };
    // One receiver out of three reports a change, and that is enough to set the common flag.
    QTest::newRow("rxRate, one changed") << SimScript([](ModuleSim& sim) { sim.receiver(5).setReply(Command::RRate, "\x01"); })
                                         << Steps(rates) << QStringList{"4 RRate 00", "5 RRate 00", "6 RRate 00"}
                                         << true << "changed=1" << Before;
    QTest::newRow("rxRate, none changed") << Nothing << Steps(rates)
                                          << QStringList{"4 RRate 00", "5 RRate 00", "6 RRate 00"} << true
                                          << "changed=0" << Before;
    QTest::newRow("rxSwap") << Nothing << Steps([](ProbeThread& p, QString&) { return p.rxSwap({14, 15}, false); })
                            << QStringList{"14 RSwap 00", "15 RSwap 00"} << true << QString() << Before;
}

void OperationsTest::setForms()
{
    QFETCH(QStringList, frames);
    QFETCH(bool, result);
    QFETCH(QString, out);
    QFETCH(QString, error);

    const Outcome outcome = runRow();
    QStringList words = outcome.words;
    // Brings the frames into the order in which the rows list them, since a set may be visited in
    // any order. The received frames themselves stay in the order of arrival, which the last check
    // needs.
    std::sort(words.begin(), words.end());
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.out, out);
    if (frames == QStringList{"?"}) {
        // Whichever member came first ended it, and its text names it.
        QCOMPARE(words.size(), 1);
        // The word starts with the frame identifier, which on hub 0 is the module number: "6 Ping"
        // gives 6.
        const int module = words.first().section(QLatin1Char(' '), 0, 0).toInt();
        error = noResponse(0, module, module == 5 ? "[1] Input voltage receiver #01" : "[1] Input voltage receiver #02");
    } else {
        QCOMPARE(words, frames);
    }
    // The second byte of the last frame is its command identifier. With no frame at all, as for
    // relay 50, there is nothing to read and the text has no placeholder.
    const int last = outcome.received.isEmpty() ? -1 : quint8(outcome.received.last().payload().at(1));
    QCOMPARE(outcome.error, error.replace(QLatin1String("%ID"), hex2(last)));
}

// The same module number is used on both hubs, so the rows differ in the length of the wait: 15 ms
// on the main unit and 35 ms on a further hub.
void OperationsTest::silentModuleCostsItsTimeOut_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("timeOut");

    QTest::newRow("hardResponse") << Steps([](ProbeThread& p, QString&) { return p.hardResponse(0, 13); }) << 15;
    QTest::newRow("softResponse") << Steps([](ProbeThread& p, QString&) {
        bool answered = false;
        return p.softResponse(0, 13, answered);
    }) << 15;
    QTest::newRow("hub 1") << Steps([](ProbeThread& p, QString&) { return p.hardResponse(1, 13); }) << 35;
}

void OperationsTest::silentModuleCostsItsTimeOut()
{
    QFETCH(Steps, steps);
    QFETCH(int, timeOut);

    // Identifier 13 is on no further hub: the simulator leaves it silent there.
    m_sim.receiver(13).silent();
    bool result = false;
    QString out;
    QString error;
    double elapsed = 0;
    // The result is not compared, because the operations differ in it: softResponse() returns true
    // on silence and hardResponse() false. What matters is the time.
    run(steps, result, out, error, &elapsed);
    // The lower bound shows that the wait was not cut short, and the upper one leaves 25 ms for
    // thread scheduling. On hub 0 that allows 15 up to 40 ms, on hub 1 35 up to 60 ms.
    QVERIFY2(elapsed >= timeOut, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < timeOut + 25, qPrintable(QString::number(elapsed)));
}

// The sensors column holds the numbers of the readings present, then the external and internal
// voltage, the breaker and the charge. The numbers 0 to 3 stand for these four in the same order.
void OperationsTest::supplyReadingsGoToSensors_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<SimScript>("setup");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("sensors");
    QTest::addColumn<QString>("error");

    // The raw reply 2a f8 is 42 times 256 plus 248, or 11000. The four questions go out in a fixed
    // order, voltages first.
    QTest::newRow("hub 0") << 0 << SimScript([](ModuleSim& sim) {
        sim.supplyManager().setReply(Command::SMExt, "\x2a\xf8").setInternalSupplyVoltage(12600).setBatteryCharge(true);
    }) << QStringList{"0 SMExt", "0 SMInt", "0 SMFuse", "0 SMGetC"}
                           << true << "ext=11000 int=12600 breaker=1 charge=1" << "0,1,2,3 11000 12600 1 1" << Before;
    QTest::newRow("hub 0, breaker tripped") << 0 << SimScript([](ModuleSim& sim) { sim.supplyManager().setCircuitBreaker(false); })
                                            << QStringList{"0 SMExt", "0 SMInt", "0 SMFuse", "0 SMGetC"} << true
                                            << "ext=12000 int=12000 breaker=0 charge=0" << "0,1,2,3 12000 12000 0 0"
                                            << Before;
    // The breaker is off in the simulator, but its reply is held back, as is the one about the
    // charge. Both then count as on, are stored as present and do not make the call fail. Only the
    // voltages are required.
    QTest::newRow("hub 0, breaker and charge unanswered") << 0 << SimScript([](ModuleSim& sim) {
        sim.supplyManager().setCircuitBreaker(false).ignore(Command::SMFuse).ignore(Command::SMGetC);
    }) << QStringList{"0 SMExt", "0 SMInt", "0 SMFuse", "0 SMGetC"}
                                                          << true << "ext=12000 int=12000 breaker=1 charge=1"
                                                          << "0,1,2,3 12000 12000 1 1" << Before;
    // A further hub is not asked for its breaker, so reading 2 is absent and breaker=0 comes from
    // no reply. 10999 lies just below the minimum of 11000 and the call still succeeds: it reports
    // the voltage and leaves the judgement to its caller.
    QTest::newRow("hub 1: no breaker") << 1 << SimScript([](ModuleSim& sim) { sim.supplyManager(1).setExternalSupplyVoltage(10999); })
                                       << QStringList{"100 SMExt", "100 SMInt", "100 SMGetC"} << true
                                       << "ext=10999 int=12000 breaker=0 charge=0" << "0,1,3 10999 12000 0 0" << Before;
    // The call ends at the missing internal voltage, and the later questions are not sent. The
    // external voltage had already been stored, so reading 0 remains in Sensors after a failure.
    QTest::newRow("internal unanswered") << 0 << SimScript([](ModuleSim& sim) { sim.supplyManager().ignore(Command::SMInt); })
                                         << QStringList{"0 SMExt", "0 SMInt"} << false
                                         << "ext=12000 int=-1 breaker=0 charge=0" << "0 12000 0 0 0"
                                         << timeOut(15, "[1] Supply manager", "[0x00000000|0x1e.0x%ID.0xXX.0xXX]");
    // The expected text starts with a space because the list of readings present is empty. The
    // values put into Sensors before the run must be gone even though nothing replaced them.
    QTest::newRow("external unanswered, hub 1") << 1 << SimScript([](ModuleSim& sim) { sim.supplyManager(1).silent(); })
                                                << QStringList{"100 SMExt"} << false
                                                << "ext=-1 int=-1 breaker=0 charge=0" << " 0 0 0 0"
                                                << timeOut(35, "[2] Supply manager", "[0x00000064|0x1f.0x%ID.0xXX.0xXX]");
}

void OperationsTest::supplyReadingsGoToSensors()
{
    QFETCH(int, hub);
    QFETCH(SimScript, setup);
    QFETCH(QStringList, frames);
    QFETCH(bool, result);
    QFETCH(QString, out);
    QFETCH(QString, sensors);
    QFETCH(QString, error);

    // Readings of an earlier supply check are gone once a new one starts.
    Sensors::instance()->setCircuitBreaker(quint8(hub), true);
    // A value that no row expects, so a leftover would show up in the comparison.
    Sensors::instance()->setExternalSupplyVoltage(quint8(hub), 1);
    setup(m_sim);
    bool actual = !result;
    QString actualOut;
    QString actualError;
    const QList<SimFrame> received = run(
        [hub](ProbeThread& p, QString& out) {
            // -1 is no possible reading here, since the replies are unsigned; it marks a voltage
            // that was not written.
            float external = -1;
            float internal = -1;
            bool breaker = false;
            bool charge = false;
            const bool result = p.smSupplyVoltage(quint8(hub), external, internal, breaker, charge);
            out = QStringLiteral("ext=%1 int=%2 breaker=%3 charge=%4")
                      .arg(double(external))
                      .arg(double(internal))
                      .arg(flag(breaker), flag(charge));
            return result;
        },
        actual, actualOut, actualError);
    QStringList words;
    for (const SimFrame& frame : received)
        words << word(frame);
    QCOMPARE(words, frames);
    QCOMPARE(actual, result);
    QCOMPARE(actualOut, out);
    // value() gives a default-constructed object for a hub without an entry, so a hub that was
    // cleared completely can be compared as well.
    const SensorsData data = Sensors::instance()->hubsSensorsData().value(quint8(hub));
    QSet<quint8> present = data.sensors();
    // Compares the stored readings apart from the output variables above, because the operation
    // delivers its results both ways.
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(sorted(present))
                 .arg(double(data.externalSupplyVoltage()))
                 .arg(double(data.internalSupplyVoltage()))
                 .arg(flag(data.circuitBreaker()), flag(data.batteryCharge())),
             sensors);
    const int last = received.isEmpty() ? -1 : quint8(received.last().payload().at(1));
    QCOMPARE(actualError, error.replace(QLatin1String("%ID"), hex2(last)));
}

// Index 51 is the lowest one and sets the flag; 52, the next, clears it. Crash later reads the
// flag to choose between the short circuit text and the one about too high power.
void OperationsTest::shortCircuitIsSetBeforeSending_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("shortCircuit");
    QTest::addColumn<QString>("error");

    QTest::newRow("51") << 51 << false << true << Before;
    QTest::newRow("52") << 52 << false << false << Before;
    // The flag must be right even if the frame does not get out, which shows that it is set before
    // the send. The picture lists the bytes of the refused frame: 0x20 is 32, TSet, and 0x33 is
    // 51.
    QTest::newRow("51, send fails") << 51 << true << true
                                    << "Can not send frame\nThread::sendCommand, !writeCanBusFrameState()\n"
                                       "[0x00000001|0x20.0x%ID.0x00.0x33]";
    QTest::newRow("52, send fails") << 52 << true << false
                                    << "Can not send frame\nThread::sendCommand, !writeCanBusFrameState()\n"
                                       "[0x00000001|0x20.0x%ID.0x00.0x34]";
}

void OperationsTest::shortCircuitIsSetBeforeSending()
{
    QFETCH(int, index);
    QFETCH(bool, refuse);
    QFETCH(bool, shortCircuit);
    QFETCH(QString, error);

    // Starts with the opposite value, so that leaving the flag alone would fail.
    ShortCircuit::instance()->setShortCircuit(!shortCircuit);
    m_harness.setRefuseWrites(refuse);
    // The opposite of the result expected further down, for the case that the run does not finish.
    bool result = refuse;
    QString out;
    QString actualError;
    int identifier = -1;
    const QList<SimFrame> received = run(
        [index, &identifier](ProbeThread& p, QString&) {
            bool changed = false;
            const bool result = p.txSet(quint16(index), changed);
            // The next identifier tells which one the send took.
            const int next = p.newCommandIdentifier();
            // A refused frame does not reach the simulator, so its identifier cannot be read
            // there. Taking one more identifier gives the successor, and the step back wraps as
            // the count does: 7 means 6, and 0 means 254.
            identifier = next == 0 ? 254 : next - 1;
            return result;
        },
        result, out, actualError);
    QCOMPARE(result, !refuse);
    QCOMPARE(ShortCircuit::instance()->shortCircuit(), shortCircuit);
    // With writes refused the simulator must not have seen anything; otherwise one TSet and no
    // second try.
    QCOMPARE(received.size(), refuse ? 0 : 1);
    QCOMPARE(actualError, error.replace(QLatin1String("%ID"), hex2(identifier)));
}

// Input voltage receivers, modules 5 to 15, are limited to 20000 either way; the output current
// receiver, module 4, is not. The rows take values on both sides of the limit.
void OperationsTest::rxConvert_data()
{
    QTest::addColumn<int>("receiver");
    QTest::addColumn<float>("factor"); // 0: none
    QTest::addColumn<int>("raw");
    QTest::addColumn<bool>("result");
    QTest::addColumn<float>("value");

    QTest::newRow("5: 25000 is clamped") << 5 << 1.0f << 25000 << true << 20000.0f;
    QTest::newRow("5: -25000 is clamped") << 5 << 1.0f << -25000 << true << -20000.0f;
    QTest::newRow("5: 19999 stays") << 5 << 1.0f << 19999 << true << 19999.0f;
    QTest::newRow("5: -19999 stays") << 5 << 1.0f << -19999 << true << -19999.0f;
    QTest::newRow("15: 20001 is clamped") << 15 << 1.0f << 20001 << true << 20000.0f;
    // Tells the order of the two steps: 39998 times 0.5 is 19999 and stays, whereas clamping first
    // would give 20000 times 0.5, or 10000.
    QTest::newRow("10: factor applies before the clamp") << 10 << 0.5f << 39998 << true << 19999.0f;
    QTest::newRow("4: 25000 is not clamped") << 4 << 1.0f << 25000 << true << 25000.0f;
    // The lowest signed 24-bit number, -8388608, times 2.5 is -20971520, far beyond the input
    // receivers' limit and still left alone.
    QTest::newRow("4: full scale") << 4 << 2.5f << -8388608 << true << -20971520.0f;
    // The highest signed 24-bit number, which a float still holds exactly. The product is about
    // 20000.03, and the expected value is worked out in single precision too.
    QTest::newRow("4: single precision") << 4 << 0.00238419f << 8388607 << true << float(8388607.0f * 0.00238419f);
    // Without a factor the conversion fails, and the output keeps the 123 it started with.
    QTest::newRow("9: no factor") << 9 << 0.0f << 1 << false << 123.0f;
}

void OperationsTest::rxConvert()
{
    QFETCH(int, receiver);
    QFETCH(float, factor);
    QFETCH(int, raw);
    QFETCH(bool, result);
    QFETCH(float, value);

    // The column uses 0 for "no factor". Registering it as a real factor would make the conversion
    // succeed with 0.
    if (factor != 0.0f)
        Factors::instance()->addHardwareIdentifierFactor(quint8(receiver), factor);
    // This probe is not started. The conversion needs no bus, so it is called directly on the
    // test's own thread.
    ProbeThread probe;
    float converted = 123.0f;
    QCOMPARE(probe.rxConvert(quint8(receiver), raw, converted), result);
    QCOMPARE(converted, value);
    // The text is written out for receiver 9, the one row that expects a failure; another failing
    // row would need its own text.
    if (!result)
        QCOMPARE(probe.error(),
                 QStringLiteral("Initialization error\nUsualThread::rxConvert, hardwareIdentifier == 0x09, "
                                "!Factors::instance()->hardwareIdentifierFactor(hardwareIdentifier, factor)\n"
                                "[1] Input voltage receiver #05"));
}

QTEST_GUILESS_MAIN(OperationsTest)
#include "OperationsTest.moc"
