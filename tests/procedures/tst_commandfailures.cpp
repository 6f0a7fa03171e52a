// Single module commands that fail, through the real server on the simulated bus: invalid names and
// parameters, modules that do not answer a hard or a soft operation, and a cancel during a command's pause.

#include "Bytes.h"
#include "CommandBench.h"

#include "records/CancelReport.h"
#include "records/CancelTask.h"
#include "records/CommandReport.h"
#include "records/CommandTask.h"
#include "records/ErrorReport.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

const QString RecoveryStop = QStringLiteral("1: 24 ff");

QString invalidTask(const char* diagnostic)
{
    return QStringLiteral("Invalid task\n") + QLatin1String(diagnostic);
}

} // namespace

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
    void randomParameters();

private:
    CommandBench m_bench;
};

void CommandFailuresTest::initTestCase()
{
    QVERIFY(m_bench.startSimulator());
}

void CommandFailuresTest::init()
{
    QVERIFY(m_bench.startServer());
}

void CommandFailuresTest::cleanup()
{
    m_bench.stop();
}

void CommandFailuresTest::invalid_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QString>("error");

    QTest::newRow("null name") << QByteArray() << Bytes::hex("00")
                               << invalidTask("CommandThread::validateTask, m_commandTask.command().isEmpty()");
    QTest::newRow("empty name") << QByteArray("") << QByteArray()
                                << invalidTask("CommandThread::validateTask, m_commandTask.command().isEmpty()");

    QTest::newRow("txPositive, 1 byte")
        << QByteArray("txPositive") << Bytes::hex("00")
        << invalidTask("CommandThread::run, command == txPositive, parametersSize == 1, parametersSize != 0");
    QTest::newRow("txWrite, 5 bytes")
        << QByteArray("txWrite") << Bytes::hex("00 01 02 03 04")
        << invalidTask("CommandThread::run, command == txWrite, parametersSize == 5, parametersSize != 2");
    QTest::newRow("hardResponse, no bytes")
        << QByteArray("hardResponse") << QByteArray()
        << invalidTask("CommandThread::run, command == hardResponse, parametersSize == 0, parametersSize != 2");
    QTest::newRow("rxSet, 1 byte")
        << QByteArray("rxSet") << Bytes::hex("05")
        << invalidTask("CommandThread:run, command == rxSet, parametersSize == 1, parametersSize != 2");
    QTest::newRow("rxSet, 3 bytes")
        << QByteArray("rxSet") << Bytes::hex("05 01 00")
        << invalidTask("CommandThread:run, command == rxSet, parametersSize == 3, parametersSize != 2");
    QTest::newRow("smReset, 2 bytes")
        << QByteArray("smReset") << Bytes::hex("00 00")
        << invalidTask("CommandThread::run, command == smReset, parametersSize == 2, parametersSize != 1");
    QTest::newRow("tcSet, no bytes")
        << QByteArray("tcSet") << QByteArray()
        << invalidTask("CommandThread::run, command == tcSet, parametersSize == 0, parametersSize != 1");
    QTest::newRow("smWrite, 3 bytes")
        << QByteArray("smWrite") << Bytes::hex("00 01 00")
        << invalidTask("CommandThread::run, command == smWrite, parametersSize == 3, parametersSize != 4");
    QTest::newRow("rxWrite, 4 bytes")
        << QByteArray("rxWrite") << Bytes::hex("05 00 00 00")
        << invalidTask("CommandThread::run, command == rxWrite, parametersSize == 4, parametersSize != 5");
    QTest::newRow("swOff, 4 bytes")
        << QByteArray("swOff") << Bytes::hex("00 02 00 00")
        << invalidTask("CommandThread::run, command == swOff, parametersSize == 4, parametersSize != 3");
    QTest::newRow("swConfigure, 2 bytes")
        << QByteArray("swConfigure") << Bytes::hex("00 00")
        << invalidTask("CommandThread::run, command == swConfigure, parametersSize == 2, parametersSize != 3 && "
                   "parametersSize != 4");
    QTest::newRow("swConfigure, 5 bytes")
        << QByteArray("swConfigure") << Bytes::hex("00 02 00 00 00")
        << invalidTask("CommandThread::run, command == swConfigure, parametersSize == 5, parametersSize != 3 && "
                   "parametersSize != 4");
    QTest::newRow("swApply, no bytes")
        << QByteArray("swApply") << QByteArray()
        << invalidTask("CommandThread::run, command == swApply, parametersSize == 0, parametersSize != 1 && "
                   "parametersSize != 2");
    QTest::newRow("swReset, 3 bytes")
        << QByteArray("swReset") << Bytes::hex("00 02 00")
        << invalidTask("CommandThread::run, command == swReset, parametersSize == 3, parametersSize != 1 && "
                   "parametersSize != 2");
    QTest::newRow("rxStop, 70000 bytes")
        << QByteArray("rxStop") << QByteArray(70000, '\xff')
        << invalidTask("CommandThread::run, command == rxStop, parametersSize == 70000, parametersSize != 0");

    QTest::newRow("hub 1 while one hub")
        << QByteArray("hardResponse") << Bytes::hex("01 00")
        << invalidTask("CommandThread::run, command == hardResponse, hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("hub before identifier")
        << QByteArray("info") << Bytes::hex("01 ef")
        << invalidTask("CommandThread::run, command == info, hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("hub byte ff is 255")
        << QByteArray("smSupplyVoltage") << Bytes::hex("ff")
        << invalidTask("CommandThread::run, command == smSupplyVoltage, hub == 255, !Assistant::validateHub(hub)");
    QTest::newRow("identifier 239 on hub 0")
        << QByteArray("hardResponse") << Bytes::hex("00 ef")
        << invalidTask("CommandThread::run, command == hardResponse, hardwareIdentifier == 0xef, "
                   "!Assistant::validateHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("identifier 16 on hub 0")
        << QByteArray("softResponse") << Bytes::hex("00 10")
        << invalidTask("CommandThread::run, command == softResponse, hardwareIdentifier == 0x10, "
                   "!Assistant::validateHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("swOff of no switch")
        << QByteArray("swOff") << Bytes::hex("00 04 00")
        << invalidTask("CommandThread::run, command == swOff, hardwareIdentifier == 0x04, "
                   "!Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("swApply of the transmitter")
        << QByteArray("swApply") << Bytes::hex("00 01")
        << invalidTask("CommandThread::run, command == swApply, hardwareIdentifier == 0x01, "
                   "!Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("row 7") << QByteArray("swAMOff") << Bytes::hex("00 07")
                           << invalidTask("CommandThread::run, command == swAMOff, row == 7, "
                                      "row >= Hardware::Switch::Property::Rows");
    QTest::newRow("row byte ff is 255")
        << QByteArray("swConfigure") << Bytes::hex("00 ff 05")
        << invalidTask("CommandThread::run, command == swConfigure, row == 255, row >= Hardware::Switch::Property::Rows");
    QTest::newRow("relay 50")
        << QByteArray("swConfigure") << Bytes::hex("00 00 32")
        << invalidTask("CommandThread::run, command == swConfigure, relay == 50, !Assistant::validateSwitchRelay(relay)");
    QTest::newRow("relay 30 on switch 2")
        << QByteArray("swConfigure") << Bytes::hex("00 02 02 1e")
        << invalidTask("CommandThread::run, command == swConfigure, hardwareIdentifier == 0x02, relay == 30, "
                   "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    QTest::newRow("relay 24 on switch 3")
        << QByteArray("swConfigure") << Bytes::hex("00 03 00 18")
        << invalidTask("CommandThread::run, command == swConfigure, hardwareIdentifier == 0x03, relay == 24, "
                   "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    QTest::newRow("swOff on hub 1")
        << QByteArray("swOff") << Bytes::hex("01 02 00")
        << invalidTask("CommandThread::run, command == swOff, hub == 1, !Assistant::validateHub(hub)");
    QTest::newRow("swOff row before block")
        << QByteArray("swOff") << Bytes::hex("00 02 07")
        << invalidTask("CommandThread::run, command == swOff, row == 7, row >= Hardware::Switch::Property::Rows");
    QTest::newRow("swOff block 0")
        << QByteArray("swOff") << Bytes::hex("00 02 00")
        << invalidTask("CommandThread::run, command == swOff, block == 0, !Hardware::Switch::Property::Offs[block]");
    QTest::newRow("swOff block 1")
        << QByteArray("swOff") << Bytes::hex("00 03 06")
        << invalidTask("CommandThread::run, command == swOff, block == 1, !Hardware::Switch::Property::Offs[block]");
    QTest::newRow("txSet 2048")
        << QByteArray("txSet") << Bytes::hex("08 00")
        << invalidTask("CommandThread::run, command == txSet, voltageIndex == 2048, "
                   "!Assistant::validateVoltageIndex(voltageIndex)");
    QTest::newRow("txSet word ffff is 65535")
        << QByteArray("txSet") << Bytes::hex("ff ff")
        << invalidTask("CommandThread::run, command == txSet, voltageIndex == 65535, "
                   "!Assistant::validateVoltageIndex(voltageIndex)");
    QTest::newRow("rxStart 0") << QByteArray("rxStart") << Bytes::hex("00 00")
                               << invalidTask("CommandThread::run, command == rxStart, samples == 0, "
                                          "0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("rxStart 501") << QByteArray("rxStart") << Bytes::hex("01 f5")
                                 << invalidTask("CommandThread::run, command == rxStart, samples == 501, "
                                            "0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("rxStart word 8000 is 32768")
        << QByteArray("rxStart") << Bytes::hex("80 00")
        << invalidTask("CommandThread::run, command == rxStart, samples == 32768, "
                   "0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("rxSet of a switch")
        << QByteArray("rxSet") << Bytes::hex("03 01")
        << invalidTask("CommandThread::run, command == rxSet, hardwareIdentifier == 0x03, "
                   "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("rxRead 16") << QByteArray("rxRead") << Bytes::hex("10")
                               << invalidTask("CommandThread::run, command == rxRead, hardwareIdentifier == 0x10, "
                                          "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("rxWrite 255")
        << QByteArray("rxWrite") << Bytes::hex("ff 00 00 00 01")
        << invalidTask("CommandThread::run, command == rxWrite, hardwareIdentifier == 0xff, "
                   "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("rxRate500 0") << QByteArray("rxRate500") << Bytes::hex("00")
                                 << invalidTask("CommandThread::run, command == rxRate500, hardwareIdentifier == 0x00, "
                                            "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("rxOff 239") << QByteArray("rxOff") << Bytes::hex("ef 01")
                               << invalidTask("CommandThread::run, command == rxOff, hardwareIdentifier == 0xef, "
                                          "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("rxSwap 1") << QByteArray("rxSwap") << Bytes::hex("01 01")
                              << invalidTask("CommandThread::run, command == rxSwap, hardwareIdentifier == 0x01, "
                                         "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    QTest::newRow("rxRate 16") << QByteArray("rxRate") << Bytes::hex("10 01")
                               << invalidTask("CommandThread::run command == rxRate, hardwareIdentifier == 0x10, "
                                          "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
}

// Nothing goes out for the command; the error report is followed by the recovery sequence.
void CommandFailuresTest::invalid()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(QString, error);

    const std::unique_ptr<Report> report = m_bench.run(CommandTask(0xfffffffe, command, parameters, 0));
    const auto* errorReport = reportAs<ErrorReport>(report);
    QVERIFY(errorReport != nullptr);
    QCOMPARE(errorReport->identifier(), quint32(0xfffffffe));
    QCOMPARE(errorReport->errorString(), error);
    QCOMPARE(errorReport->records(), QStringList());
    QVERIFY(m_bench.waitForRecovery());
    QCOMPARE(CommandBench::frames(m_bench.sim().received()).value(0), RecoveryStop);
}

void CommandFailuresTest::silentHard_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<SimScript>("setup");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("log");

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
    QTest::newRow("info, reply one byte too long")
        << QByteArray("info") << Bytes::hex("00 04") << SimScript([](ModuleSim& sim) { sim.receiver(4).wrongLength(1); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[1] Output current receiver [0x00000004|0x0e.0x01.0xXX.0xXX]")
        << QStringList{QStringLiteral("| o | [1]RX-C | Firmware     | 0x01 | "),
                       QStringLiteral("| i | [1]RX-C | ReFirmware   | 0x01 | 0x01 0x00 0x00 ")};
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
    QTest::newRow("swConfigure by relay")
        << QByteArray("swConfigure") << Bytes::hex("00 01 1e")
        << SimScript([](ModuleSim& sim) { sim.switchModule(0, 1).silent(); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[1] Switch #2 [0x00000003|0x3f.0x01]")
        << QStringList{QStringLiteral("| o | [1]S2   | SCfg         | 0x01 | 0x01 0x1e ")};
    QTest::newRow("rxRead")
        << QByteArray("rxRead") << Bytes::hex("07") << SimScript([](ModuleSim& sim) { sim.receiver(7).silent(); })
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[1] Input voltage receiver #03 [0x00000007|0x4c.0x01.0xXX.0xXX.0xXX.0xXX]")
        << QStringList{QStringLiteral("| o | [1]RX03 | RRead        | 0x01 | ")};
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

    setup(m_bench.sim());
    const std::unique_ptr<Report> report = m_bench.run(CommandTask(21, command, parameters, 5000), 2000);
    const auto* errorReport = reportAs<ErrorReport>(report);
    QVERIFY(errorReport != nullptr);
    QCOMPARE(errorReport->identifier(), quint32(21));
    QCOMPARE(errorReport->errorString(), error);
    QCOMPARE(CommandBench::withoutTimeStamps(errorReport->records()), log);
    QVERIFY(m_bench.waitForRecovery());
    const QStringList frames = CommandBench::frames(m_bench.sim().received());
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

    QTest::newRow("softResponse") << QByteArray("softResponse") << Bytes::hex("00 05")
                                  << SimScript([](ModuleSim& sim) { sim.receiver(5).silent(); }) << QStringLiteral("0")
                                  << QStringList{QStringLiteral("5: 00 01")};
    QTest::newRow("smCharge") << QByteArray("smCharge") << Bytes::hex("00 01")
                              << SimScript([](ModuleSim& sim) { sim.supplyManager().silent(); }) << QStringLiteral("OK")
                              << QStringList{QStringLiteral("0: 14 01 01")};
    // Unanswered, the breaker reads as closed and the battery as charging.
    QTest::newRow("smSupplyVoltage without breaker and charge")
        << QByteArray("smSupplyVoltage") << Bytes::hex("00") << SimScript([](ModuleSim& sim) {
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
    QTest::qWait(100);
    QCOMPARE(CommandBench::frames(m_bench.sim().received()), frames);
}

void CommandFailuresTest::cancelDuringPause()
{
    m_bench.client().send(CommandTask(31, "hardResponse", Bytes::hex("00 01"), 3000));
    QVERIFY(m_bench.sim().waitForFrames(1));
    QTest::qWait(50); // the reply is in, the worker sleeps through its pause
    m_bench.client().send(CancelTask(32));
    const std::unique_ptr<Report> report = m_bench.client().waitForReport(1000);
    const auto* cancelReport = reportAs<CancelReport>(report);
    QVERIFY(cancelReport != nullptr);
    QCOMPARE(cancelReport->identifier(), quint32(32));
    QCOMPARE(cancelReport->records(), QStringList());

    QVERIFY(m_bench.waitForRecovery());
    QCOMPARE(CommandBench::frames(m_bench.sim().received()).mid(0, 2),
             (QStringList{QStringLiteral("1: 00 01"), RecoveryStop}));
    // The cancelled command ends its pause unheard.
    QVERIFY(m_bench.client().receivesNothing(3500));
}

// Every name of the table with parameter blocks of random bytes, from too short to too long: each task is
// answered, by its own identifier, and the server lives on.
void CommandFailuresTest::randomParameters()
{
    const char* const names[] = {
        "hardResponse", "softResponse", "info",       "smCharge",    "smReset",    "smSupplyVoltage", "smRead",
        "smWrite",      "txSet",        "txPositive", "txNegative",  "txDischarge", "txStop",         "txRead",
        "txWrite",      "tcSet",        "tcPositive", "tcNegative",  "tcStop",     "swConfigure",     "swOff",
        "swAMOff",      "swBNOff",      "swApply",    "swReset",     "rxSet",      "rxRate",          "rxRate500",
        "rxSwap",       "rxOff",        "rxStart",    "rxStop",      "rxRead",     "rxWrite"};
    QRandomGenerator random(20240611);
    quint32 identifier = 1000;
    for (const char* name : names) {
        for (int size = 0; size <= 6; ++size) {
            QByteArray parameters(size, '\0');
            for (char& byte : parameters)
                byte = char(random.bounded(256));
            ++identifier;
            // A task that comes while the recovery of the one before runs is refused; it goes again after.
            std::unique_ptr<Report> report;
            for (int attempt = 0; attempt < 100; ++attempt) {
                report = m_bench.run(CommandTask(identifier, name, parameters, 0));
                const auto* error = reportAs<ErrorReport>(report);
                if (error == nullptr || !error->errorString().startsWith(QLatin1String("Running system recovery")))
                    break;
                QTest::qWait(20);
            }
            QVERIFY2(report != nullptr, name);
            QVERIFY2(reportAs<CommandReport>(report) != nullptr || reportAs<ErrorReport>(report) != nullptr, name);
            QCOMPARE(report->identifier(), identifier);
        }
    }
    QVERIFY(m_bench.serverRunning());
}

QTEST_GUILESS_MAIN(CommandFailuresTest)
#include "tst_commandfailures.moc"
