// Single module commands that fail, through the real server on the simulated bus: a refused task of each
// kind (its checks are tested on the worker in-process), modules that do not answer a hard or a soft
// operation, and a cancel during a command's pause. Each test gets a fresh server, so its command
// identifiers start at 1.

#include "BusLog.h"
#include "Bytes.h"
#include "SystemBench.h"

#include "records/CancelReport.h"
#include "records/CancelTask.h"
#include "records/CommandReport.h"
#include "records/CommandTask.h"
#include "records/ErrorReport.h"

#include <QTest>

#include <functional>

namespace {

// BusLog::frames prints a frame as its identifier, a colon and the payload in hex, so this is a
// frame to 1 with the payload 24 ff. The second payload byte is the command identifier, as in "5:
// 00 01". Commands count theirs up from 01, so ff keeps this stop apart from one that a command
// sends itself.
const QString RecoveryStop = QStringLiteral("1: 24 ff");

// The result is compared as a whole with the report's error string, so a diagnostic must repeat
// the server's text to the letter, values and condition included.
QString invalidTask(const char* diagnostic)
{
    return QStringLiteral("Invalid task\n") + QLatin1String(diagnostic);
}

} // namespace

// Each test scripts the simulated modules if it needs to, sends one task, checks the kind and
// content of the report and then compares the frames that reached the bus. The frames matter as
// much as the report: they show whether the recovery ran and what went out before it.
class CommandFailuresTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void invalid_data();
    void invalid();
    void silentHard_data();
    void silentHard();
    void silentSoft_data();
    void silentSoft();
    void cancelDuringPause();

private:
    // Lives as long as the test object, so the simulator started in initTestCase() serves all
    // tests while the server changes around each of them.
    SystemBench m_bench;
};

// If this check fails, Qt Test runs none of the tests.
void CommandFailuresTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

// Qt Test calls this before each data row too, not just before each test function. The rows depend
// on it: each expects its first request to carry the identifier 0x01, and compares frames from the
// start of what the simulator received.
void CommandFailuresTest::init()
{
    QVERIFY(m_bench.startServer());
}

void CommandFailuresTest::cleanup()
{
    // Also runs after a failed check, since QVERIFY and QCOMPARE only return from the test
    // function.
    m_bench.stopServer();
}

void CommandFailuresTest::invalid_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QString>("error");

    // One of each kind: the task check, the size of the parameters, a parameter's value.
    QTest::newRow("empty name") << QByteArray("") << QByteArray()
                                << invalidTask("CommandThread::validateTask, m_commandTask.command().isEmpty()");
    // Five bytes are given where the command takes two; the diagnostic carries both numbers.
    QTest::newRow("txWrite, 5 bytes")
        << QByteArray("txWrite") << Bytes::hex("00 01 02 03 04")
        << invalidTask("CommandThread::run, command == txWrite, parametersSize == 5, parametersSize != 2");
    // The last byte, 0x1e, is relay 30. The size passes, so the value check is what refuses. Relay
    // 30 alone is not the reason: silentHard() sends it to the other switch, and there the frame
    // goes out.
    QTest::newRow("relay 30 on switch 2")
        << QByteArray("swConfigure") << Bytes::hex("00 02 02 1e")
        << invalidTask("CommandThread::run, command == swConfigure, hardwareIdentifier == 0x02, relay == 30, "
                       "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
}

// Nothing goes out for the command; the error report is followed by the recovery sequence.
void CommandFailuresTest::invalid()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(QString, error);

    // The identifier does not fit a signed 32-bit integer, so the comparison below also shows that
    // the full unsigned value survives the way there and back.
    const std::unique_ptr<Report> report = m_bench.run(CommandTask(0xfffffffe, command, parameters, 0));
    // Points into the report, which must stay in scope while it is used. It is null for another
    // kind of report, hence the check before the first access.
    const auto* errorReport = reportAs<ErrorReport>(report);
    QVERIFY(errorReport != nullptr);
    QCOMPARE(errorReport->identifier(), quint32(0xfffffffe));
    QCOMPARE(errorReport->errorString(), error);
    QCOMPARE(errorReport->records(), QStringList());
    QVERIFY(m_bench.waitForRecovery());
    // Wait for the recovery first, because the error report can arrive before its frames do. With
    // the stop at index 0, nothing was sent for the refused command. On an empty list value(0)
    // gives an empty string, and the comparison fails instead of reading out of range.
    QCOMPARE(BusLog::frames(m_bench.sim().received()).value(0), RecoveryStop);
}

// The setup column holds a function that makes one module fail. In the error texts the bracket
// shows the awaited frame: its identifier, then the payload, with 0xXX for a byte that may have
// any value. The log column lists the frames of the command, "o" for out and "i" for in.
void CommandFailuresTest::silentHard_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<SimScript>("setup");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("log");

    // This command words its failure differently from the rows below: it names the condition that
    // failed and the module, but shows no awaited frame.
    QTest::newRow("hardResponse")
        << QByteArray("hardResponse") << Bytes::hex("00 05")
        << SimScript([](ModuleSim& sim) { sim.receiver(5).silent(); })
        << QStringLiteral("Device does not respond\nUsualThread::hardResponse, hub == 0, hardwareIdentifier == 0x05, "
                          "commandIdentifier == 0x01, !waitMessage(hub, hardwareIdentifier, "
                          "Hardware::General::Message::RePing, commandIdentifier, Hardware::Property::SoftTimeout)\n"
                          "[1] Input voltage receiver #01")
        << QStringList{QStringLiteral("| o | [1]RX01 | Ping         | 0x01 | ")};
    QTest::newRow("info")
        << QByteArray("info") << Bytes::hex("00 00") << SimScript([](ModuleSim& sim) { sim.supplyManager().silent(); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[1] Supply manager [0x00000000|0x0e.0x01.0xXX.0xXX]")
        << QStringList{QStringLiteral("| o | [1]SM   | Firmware     | 0x01 | ")};
    // The reply does arrive and is logged, but does not count. Awaited are four bytes, 0x0e, 0x01
    // and two of any value; the module sends the message, the identifier and three more, five in
    // all. The wait therefore runs into the same timeout as with a silent module.
    QTest::newRow("info, reply one byte too long")
        << QByteArray("info") << Bytes::hex("00 04") << SimScript([](ModuleSim& sim) { sim.receiver(4).wrongLength(1); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[1] Output current receiver [0x00000004|0x0e.0x01.0xXX.0xXX]")
        << QStringList{QStringLiteral("| o | [1]RX-C | Firmware     | 0x01 | "),
                       QStringLiteral("| i | [1]RX-C | ReFirmware   | 0x01 | 0x01 0x00 0x00 ")};
    // Only this one request goes unanswered. The whole command sends four, as silentSoft() shows,
    // but the first failure ends it, so the log stops after one line.
    QTest::newRow("smSupplyVoltage without its external reading")
        << QByteArray("smSupplyVoltage") << Bytes::hex("00")
        << SimScript([](ModuleSim& sim) { sim.supplyManager().ignore(SimCodes::Command::SMExt); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[1] Supply manager [0x00000000|0x1f.0x01.0xXX.0xXX]")
        << QStringList{QStringLiteral("| o | [1]SM   | SMExt        | 0x01 | ")};
    QTest::newRow("txStop")
        << QByteArray("txStop") << QByteArray() << SimScript([](ModuleSim& sim) { sim.transmitter().silent(); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 10, time.elapsed() >= timeOut\n"
                          "[1] Transmitter [0x00000001|0x2b.0x01]")
        << QStringList{QStringLiteral("| o | [1]TX   | TStop        | 0x01 | ")};
    QTest::newRow("txRead")
        << QByteArray("txRead") << QByteArray() << SimScript([](ModuleSim& sim) { sim.transmitter().silent(); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[1] Transmitter [0x00000001|0x29.0x01.0xXX.0xXX]")
        << QStringList{QStringLiteral("| o | [1]TX   | TRead        | 0x01 | ")};
    QTest::newRow("tcStop")
        << QByteArray("tcStop") << QByteArray()
        << SimScript([](ModuleSim& sim) { sim.transmitterController().silent(); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 10, time.elapsed() >= timeOut\n"
                          "[1] LH transceiver [0x000000ef|0x5c.0x01]")
        << QStringList{QStringLiteral("| o | [3]???? | TCStop       | 0x01 | ")};
    // Switches count from 0 in the parameters and the simulator, but from 1 in the texts: module 1
    // is "Switch #2" and has the frame identifier 3.
    QTest::newRow("swConfigure by relay")
        << QByteArray("swConfigure") << Bytes::hex("00 01 1e")
        << SimScript([](ModuleSim& sim) { sim.switchModule(0, 1).silent(); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[1] Switch #2 [0x00000003|0x3f.0x01]")
        << QStringList{QStringLiteral("| o | [1]S2   | SCfg         | 0x01 | 0x01 0x1e ")};
    // The texts number the voltage receivers from 1, beginning at identifier 5, so 7 reads as #03
    // and 15 as #11.
    QTest::newRow("rxRead")
        << QByteArray("rxRead") << Bytes::hex("07") << SimScript([](ModuleSim& sim) { sim.receiver(7).silent(); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[1] Input voltage receiver #03 [0x00000007|0x4c.0x01.0xXX.0xXX.0xXX.0xXX]")
        << QStringList{QStringLiteral("| o | [1]RX03 | RRead        | 0x01 | ")};
    // A write is given a timeout of 100, against 10 or 15 in the other rows.
    QTest::newRow("rxWrite")
        << QByteArray("rxWrite") << Bytes::hex("0f 00 00 00 02")
        << SimScript([](ModuleSim& sim) { sim.receiver(15).silent(); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 100, time.elapsed() >= timeOut\n"
                          "[1] Input voltage receiver #11 [0x0000000f|0x4b.0x01]")
        << QStringList{QStringLiteral("| o | [1]RX11 | RWrite       | 0x01 | 0x00 0x00 0x00 0x02 ")};
}

// The error report comes without the pause and with the log of the command; the recovery follows.
void CommandFailuresTest::silentHard()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(SimScript, setup);
    QFETCH(QString, error);
    QFETCH(QStringList, log);

    // Must come before the task is sent, or the module would still answer.
    setup(m_bench.sim());
    // The task asks for a pause of 5000 ms but the report has only 2000 ms to arrive, so a server
    // that slept through the pause before reporting would fail here.
    const std::unique_ptr<Report> report = m_bench.run(CommandTask(21, command, parameters, 5000), 2000);
    const auto* errorReport = reportAs<ErrorReport>(report);
    QVERIFY(errorReport != nullptr);
    QCOMPARE(errorReport->identifier(), quint32(21));
    QCOMPARE(errorReport->errorString(), error);
    // Time stamps differ from run to run and are cut off before the comparison.
    QCOMPARE(BusLog::withoutTimeStamps(errorReport->records()), log);
    QVERIFY(m_bench.waitForRecovery());
    // The index of the stop must equal the number of outgoing log lines. The row with the overlong
    // reply has two lines but only one marked "o", so the stop is expected at index 1. A missing
    // stop gives -1, which no count equals.
    const QStringList frames = BusLog::frames(m_bench.sim().received());
    // Right after the command's own frames.
    QCOMPARE(frames.indexOf(RecoveryStop), log.filter(QStringLiteral("| o |")).count());
}

void CommandFailuresTest::silentSoft_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<SimScript>("setup");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("frames");

    // The same silent receiver and parameters as in the hardResponse row, but here the missing
    // reply is a result, "0", and not an error.
    QTest::newRow("softResponse") << QByteArray("softResponse") << Bytes::hex("00 05")
                                  << SimScript([](ModuleSim& sim) { sim.receiver(5).silent(); }) << QStringLiteral("0")
                                  << QStringList{QStringLiteral("5: 00 01")};
    QTest::newRow("smCharge") << QByteArray("smCharge") << Bytes::hex("00 01")
                              << SimScript([](ModuleSim& sim) { sim.supplyManager().silent(); }) << QStringLiteral("OK")
                              << QStringList{QStringLiteral("0: 14 01 01")};
    // Unanswered, the breaker reads as closed and the battery as charging.
    QTest::newRow("smSupplyVoltage without breaker and charge")
        << QByteArray("smSupplyVoltage") << Bytes::hex("00") << SimScript([](ModuleSim& sim) {
               // ignore() can be chained, one call for each command to leave unanswered. All four
               // requests still go out, numbered 01 to 04, because a soft failure does not end the
               // command.
               sim.supplyManager().ignore(SimCodes::Command::SMFuse).ignore(SimCodes::Command::SMGetC);
           })
        << QStringLiteral("External supply voltage: 12.000 V\nInternal supply voltage: 12.000 V\nCircuit breaker: 1\n"
                          "Battery charge: 1")
        << QStringList{QStringLiteral("0: 10 01"), QStringLiteral("0: 11 02"), QStringLiteral("0: 13 03"),
                       QStringLiteral("0: 15 04")};
}

// No error: the report carries the result, and no recovery follows.
void CommandFailuresTest::silentSoft()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(SimScript, setup);
    QFETCH(QString, result);
    QFETCH(QStringList, frames);

    setup(m_bench.sim());
    const std::unique_ptr<Report> report = m_bench.run(CommandTask(22, command, parameters, 0));
    const auto* commandReport = reportAs<CommandReport>(report);
    QVERIFY(commandReport != nullptr);
    QCOMPARE(commandReport->identifier(), quint32(22));
    QCOMPARE(commandReport->result(), result);
    // There is no event to wait for when nothing should happen, so this gives an unwanted recovery
    // time to appear. The exact comparison below would then find extra frames.
    QTest::qWait(100);
    QCOMPARE(BusLog::frames(m_bench.sim().received()), frames);
}

// Uses send() and waitForReport() separately because the cancel has to go out while the command is
// still unfinished. The pause of 3000 ms leaves room for that, and the final silence of 3500 ms
// outlasts it.
void CommandFailuresTest::cancelDuringPause()
{
    m_bench.client().send(CommandTask(31, "hardResponse", Bytes::hex("00 01"), 3000));
    // Without this wait the cancel could overtake the command and would not test the pause.
    QVERIFY(m_bench.sim().waitForFrames(1));
    QTest::qWait(50); // the reply is in, the worker sleeps through its pause
    m_bench.client().send(CancelTask(32));
    // The limit of 1000 ms is well below what remains of the pause, so the report cannot have
    // waited for its end.
    const std::unique_ptr<Report> report = m_bench.client().waitForReport(1000);
    const auto* cancelReport = reportAs<CancelReport>(report);
    QVERIFY(cancelReport != nullptr);
    QCOMPARE(cancelReport->identifier(), quint32(32));
    QCOMPARE(cancelReport->records(), QStringList());

    QVERIFY(m_bench.waitForRecovery());
    // Only the first two frames are compared, since the recovery may send more after its stop.
    QCOMPARE(BusLog::frames(m_bench.sim().received()).mid(0, 2),
             (QStringList{QStringLiteral("1: 00 01"), RecoveryStop}));
    // The cancelled command ends its pause unheard.
    QVERIFY(m_bench.client().receivesNothing(3500));
}

// Runs the tests with a core application, without a GUI. The class with Q_OBJECT is defined in
// this source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(CommandFailuresTest)
#include "tst_commandfailures.moc"
