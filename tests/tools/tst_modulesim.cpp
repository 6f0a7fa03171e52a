// The module simulator seen from a CAN device of Qt's "virtualcan" plug-in: which reply each command gets,
// the named faults, scripted events, the log of received frames, the hub's forwarding and its latency.
#include "Bytes.h"
#include "ModuleSim.h"
#include "SimListener.h"
#include "VirtualCanLine.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using Setup = std::function<void(ModuleSim&)>;
// Lets a std::function travel through QVariant, which the test tables need for a column of this
// type and for QFETCH.
Q_DECLARE_METATYPE(Setup)

namespace {

using namespace SimCodes;

// The hex texts hold the whole payload; the bar in them only sets the data off from the code and
// the identifier for the reader.
QCanBusFrame frame(quint32 id, const char* hex)
{
    return QCanBusFrame(id, Bytes::hex(hex));
}

// Frames compare by their line form: identifier, flags and payload.
QByteArray text(const QCanBusFrame& frame)
{
    return VirtualCanLine::frame(frame);
}

// Expected and heard payloads both pass through Bytes::show(), here and in shown(), so they
// compare in one notation. As lists they must agree in number and order too, which is how a
// missing, doubled or late reply is found.
QByteArrayList payloads(const QList<QCanBusFrame>& frames)
{
    QByteArrayList list;
    for (const QCanBusFrame& frame : frames)
        list << Bytes::show(frame.payload());
    return list;
}

QByteArrayList shown(const QList<const char*>& hex)
{
    QByteArrayList list;
    for (const char* text : hex)
        list << Bytes::show(Bytes::hex(text));
    return list;
}

} // namespace

// Runs a simulator and a listening CAN device in one process. QtTest calls init() and cleanup()
// around every test function and every row of its table, so each starts with a new simulator, an
// empty log and one connected device. Most tests write a command from the listener, wait for a
// number of frames, and compare what was heard or what the simulator recorded. The waits count all
// frames since the start of the test, so the number asked for grows from step to step.
class tst_modulesim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void replies_data();
    void replies();
    void replyData_data();
    void replyData();
    void faults_data();
    void faults();
    void delayedReply();
    void addedModule();
    void receiverState();

    void failureNow();
    void failureOnCommand();
    void injectLater();
    void batchToVirtualCan();

    void log();
    void counters();
    void resetRestoresDefaults();
    void forwarding();
    void connections();

    void latency();
    void noStallAfterUnansweredFrame();
    void program();
    void programOnPlugin();

private:
    // Waits the whole time and tells whether the listener heard nothing more than it had.
    bool quietFor(int milliseconds);

    // Declared before the listener and so destroyed after it: the device goes before its hub, in
    // the order that cleanup() keeps as well.
    std::unique_ptr<ModuleSim> m_sim;
    std::unique_ptr<SimListener> m_listener;
};

void tst_modulesim::initTestCase()
{
    // Qt's plug-in tells of every connection, and that it cannot be the hub, which is as meant.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan=false"));
}

// The simulator comes first because it owns the hub to which the device connects. The last wait
// makes sure that the hub has taken the connection before a test writes; a check that fails here
// keeps the test function from running.
void tst_modulesim::init()
{
    m_sim = std::make_unique<ModuleSim>();
    QVERIFY(m_sim->start());
    m_listener = std::make_unique<SimListener>();
    QVERIFY(m_listener->connectDevice());
    QVERIFY(m_sim->waitForConnection(1));
}

void tst_modulesim::cleanup()
{
    m_listener.reset();
    m_sim.reset();
}

// qWait() runs the event loop, so frames that arrive in the meantime are delivered and counted.
// Frames heard before the call do not matter, only an increase does.
bool tst_modulesim::quietFor(int milliseconds)
{
    const int heard = m_listener->frames().size();
    QTest::qWait(milliseconds);
    return m_listener->frames().size() == heard;
}

void tst_modulesim::replies_data()
{
    // A row gives the CAN identifier written to, the whole command, the reply code in decimal and
    // the number of data bytes in the reply. For "TSet" below, 47 and 1 mean an answer of three
    // bytes: 2f, the identifier 21 and one data byte.
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("reply");  // -1: none
    QTest::addColumn<int>("length"); // data bytes after the code and the identifier

    // Commands carry identifier 0x21 after their code; the expectations are written from the protocol
    // tables, not from the simulator's own.
    for (const int id : {0, 1, 2, 3, 4, 5, 10, 15, 239})
        QTest::addRow("Ping to %d", id) << id << Bytes::hex("00 21") << 15 << 0;
    // Ping's answer is the code and the identifier alone, two bytes; that of Firmware adds the two
    // bytes of the version, four in all.
    for (const int id : {0, 1, 3, 4, 15, 239})
        QTest::addRow("Firmware to %d", id) << id << Bytes::hex("01 21") << 14 << 2;

    // Reply codes fall as command codes rise, but with gaps that must stay. Code 28, hex 1c, is
    // missing here because the supply manager uses it for SMOff, which it sends unasked; see
    // failureNow(). In the same way 42 is TOff and 91 is TCOff.
    QTest::newRow("SMExt") << 0 << Bytes::hex("10 21") << 31 << 2;
    QTest::newRow("SMInt") << 0 << Bytes::hex("11 21") << 30 << 2;
    QTest::newRow("SMReset") << 0 << Bytes::hex("12 21") << 29 << 0;
    QTest::newRow("SMFuse") << 0 << Bytes::hex("13 21") << 27 << 1;
    QTest::newRow("SMSetC") << 0 << Bytes::hex("14 21 | 01") << 26 << 0;
    QTest::newRow("SMGetC") << 0 << Bytes::hex("15 21") << 25 << 1;
    QTest::newRow("SMRead") << 0 << Bytes::hex("16 21 | 01") << 24 << 2;
    QTest::newRow("SMWrite") << 0 << Bytes::hex("17 21 | 00 12 34") << 10 << 0;

    QTest::newRow("TSet") << 1 << Bytes::hex("20 21 | 00 33") << 47 << 1;
    QTest::newRow("TAB") << 1 << Bytes::hex("21 21") << 46 << 0;
    QTest::newRow("TBA") << 1 << Bytes::hex("22 21") << 45 << 0;
    // Unanswered unless the simulator is told otherwise: faults_data() has a row in which
    // answerDischarge() brings a reply with code 2c, the 44 left out between its neighbours here.
    QTest::newRow("TDischarge") << 1 << Bytes::hex("23 21") << -1 << 0;
    QTest::newRow("TStop") << 1 << Bytes::hex("24 21") << 43 << 0;
    QTest::newRow("TRead") << 1 << Bytes::hex("25 21") << 41 << 2;
    QTest::newRow("TWrite") << 1 << Bytes::hex("26 21 | 12 34") << 40 << 0;

    QTest::newRow("TCSet") << 239 << Bytes::hex("50 21 | 01") << 95 << 1;
    QTest::newRow("TCAB") << 239 << Bytes::hex("51 21") << 94 << 0;
    QTest::newRow("TCBA") << 239 << Bytes::hex("52 21") << 93 << 0;
    QTest::newRow("TCStop") << 239 << Bytes::hex("53 21") << 92 << 0;

    QTest::newRow("SCfg") << 3 << Bytes::hex("30 21 | 03 1e") << 63 << 0;
    QTest::newRow("SApply") << 2 << Bytes::hex("31 21") << 62 << 0;
    QTest::newRow("SReset") << 3 << Bytes::hex("32 21") << 61 << 0;
    QTest::newRow("SOff") << 2 << Bytes::hex("33 21 | 02") << 60 << 0;

    QTest::newRow("RSet") << 5 << Bytes::hex("40 21 | 01") << 79 << 0;
    QTest::newRow("RRate") << 4 << Bytes::hex("41 21 | 01") << 78 << 1;
    QTest::newRow("RRate 2") << 15 << Bytes::hex("41 21 | 02") << 78 << 1;
    QTest::newRow("RSwap") << 6 << Bytes::hex("42 21 | 00") << 77 << 0;
    QTest::newRow("RRead") << 4 << Bytes::hex("45 21") << 76 << 4;
    QTest::newRow("RWrite") << 7 << Bytes::hex("46 21 | 3f 80 00 00") << 75 << 0;
    QTest::newRow("ROff") << 8 << Bytes::hex("47 21 | 01") << 73 << 0;
    // Broadcasts to 255 have no identifier after the code: RStart is followed by its two data
    // bytes directly and RStop by nothing. No module answers them.
    QTest::newRow("RStart") << 255 << Bytes::hex("43 | 00 0a") << -1 << 0;
    QTest::newRow("RStop") << 255 << Bytes::hex("44") << -1 << 0;
    QTest::newRow("Ping to the controller board") << 50 << Bytes::hex("00 21") << 15 << 0;
    QTest::newRow("Firmware of the controller board") << 50 << Bytes::hex("01 21") << 14 << 2;
    // The board takes Ping and Firmware in the two rows above, so silence here comes from the
    // command and not from a missing module.
    QTest::newRow("the controller board knows no receiver command") << 50 << Bytes::hex("45 21") << -1 << 0;

    // Further hubs: supply manager, switches and the LH transceiver only.
    for (const int id : {0, 2, 3, 239})
        QTest::addRow("hub 1: Ping to %d", id) << 100 + id << Bytes::hex("00 21") << 15 << 0;
    // A module's CAN identifier is 100 times its hub plus its number within the hub: 102 is switch
    // 2 of hub 1, and 339 is 100 + 239.
    QTest::newRow("hub 1: SMExt") << 100 << Bytes::hex("10 21") << 31 << 2;
    QTest::newRow("hub 1: SReset") << 102 << Bytes::hex("32 21") << 61 << 0;
    QTest::newRow("hub 1: Firmware to the LH transceiver") << 339 << Bytes::hex("01 21") << 14 << 2;
    QTest::newRow("hub 1: no transmitter") << 101 << Bytes::hex("00 21") << -1 << 0;
    QTest::newRow("hub 1: no receiver") << 104 << Bytes::hex("00 21") << -1 << 0;
    // The same command to 239 on hub 0 is answered with 95 in the row "TCSet". Number 239 is a
    // different kind of module on the further hubs, with Ping and Firmware only.
    QTest::newRow("hub 1: the LH transceiver is no controller") << 339 << Bytes::hex("50 21 | 01") << -1 << 0;
    // replies() sets up two hubs, numbered 0 and 1, so 200 would be the supply manager of a third.
    QTest::newRow("hub 2 is not there") << 200 << Bytes::hex("00 21") << -1 << 0;
    QTest::newRow("hub 1: no controller board") << 150 << Bytes::hex("00 21") << -1 << 0;

    // What no module understands stays unanswered.
    QTest::newRow("TSet to a switch") << 2 << Bytes::hex("20 21 | 00 33") << -1 << 0;
    // The length must fit the command exactly. A byte too few, as here, and a byte too many, as in
    // the next row, both leave the command unanswered, though module and code are right.
    QTest::newRow("RSet without its byte") << 5 << Bytes::hex("40 21") << -1 << 0;
    QTest::newRow("Ping with a byte too many") << 0 << Bytes::hex("00 21 | 00") << -1 << 0;
    QTest::newRow("unknown code") << 0 << Bytes::hex("09 21") << -1 << 0;
    // Absent by default only: addedModule() shows that number 16 can be made to answer.
    QTest::newRow("no module 16") << 16 << Bytes::hex("00 21") << -1 << 0;
}

void tst_modulesim::replies()
{
    QFETCH(int, id);
    QFETCH(QByteArray, command);
    QFETCH(int, reply);
    QFETCH(int, length);

    // Must come before the command, or the rows for hub 1 would find no module there.
    m_sim->setHubs(2);
    QVERIFY(m_listener->write(QCanBusFrame(quint32(id), command)));
    // The simulator must have received the command before silence is judged; otherwise a frame
    // that was lost on the way would pass as one left unanswered.
    QVERIFY(m_sim->waitForFrames(1));
    if (reply < 0) {
        QVERIFY(quietFor(40));
        return;
    }
    QVERIFY(m_listener->waitForFrames(1, 200));
    const QCanBusFrame answer = m_listener->frames().first();
    QCOMPARE(answer.frameId(), quint32(id));
    QCOMPARE(answer.frameType(), QCanBusFrame::DataFrame);
    // Checked before the bytes are read: with the code and the identifier counted, the payload has
    // at least two bytes from here on, so both indexes below are in range.
    QCOMPARE(answer.payload().size(), length + 2);
    QCOMPARE(int(quint8(answer.payload().at(0))), reply);
    QCOMPARE(int(quint8(answer.payload().at(1))), 0x21);
    // One command gets one reply; a second would arrive in this time and fail the test.
    QVERIFY(quietFor(20));
}

// Each row first changes the simulator through its setup, or leaves it alone with "none", and then
// names the data bytes expected after the code and the identifier. The first rows fix the defaults
// that the later ones change.
void tst_modulesim::replyData_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("data");

    const Setup none = [](ModuleSim&) {};
    QTest::newRow("firmware") << none << 1 << Bytes::hex("01 05") << Bytes::hex("01 00");
    // Voltages travel as millivolts in two bytes, the high byte first: 2e e0 is 46 * 256 + 224 =
    // 12000.
    QTest::newRow("external supply 12000 mV") << none << 0 << Bytes::hex("10 05") << Bytes::hex("2e e0");
    QTest::newRow("internal supply 12000 mV") << none << 0 << Bytes::hex("11 05") << Bytes::hex("2e e0");
    QTest::newRow("circuit breaker in order") << none << 0 << Bytes::hex("13 05") << Bytes::hex("01");
    QTest::newRow("not charging") << none << 0 << Bytes::hex("15 05") << Bytes::hex("00");
    QTest::newRow("transmitter unchanged") << none << 1 << Bytes::hex("20 05 | 00 33") << Bytes::hex("00");
    // The factor is a single-precision float, its highest byte first: 1.0 is 3f 80 00 00, and the
    // 2.5 set further down is 40 20 00 00.
    QTest::newRow("factor 1.0") << none << 9 << Bytes::hex("45 05") << Bytes::hex("3f 80 00 00");

    QTest::newRow("set firmware")
        << Setup([](ModuleSim& sim) { sim.module(0, 7).setFirmware(0x0203); }) << 7 << Bytes::hex("01 05")
        << Bytes::hex("02 03");
    QTest::newRow("set external supply 11000 mV")
        << Setup([](ModuleSim& sim) { sim.supplyManager().setExternalSupplyVoltage(11000); }) << 0
        << Bytes::hex("10 05") << Bytes::hex("2a f8");
    QTest::newRow("set internal supply")
        << Setup([](ModuleSim& sim) { sim.supplyManager().setInternalSupplyVoltage(10000); }) << 0
        << Bytes::hex("11 05") << Bytes::hex("27 10");
    QTest::newRow("set circuit breaker tripped")
        << Setup([](ModuleSim& sim) { sim.supplyManager().setCircuitBreaker(false); }) << 0
        << Bytes::hex("13 05") << Bytes::hex("00");
    QTest::newRow("set charging")
        << Setup([](ModuleSim& sim) { sim.supplyManager().setBatteryCharge(true); }) << 0 << Bytes::hex("15 05")
        << Bytes::hex("01");
    QTest::newRow("set factor 2.5")
        << Setup([](ModuleSim& sim) { sim.receiver(5).setFactor(2.5f); }) << 5 << Bytes::hex("45 05")
        << Bytes::hex("40 20 00 00");
    // setReply() takes the data bytes alone; the code and the command's identifier are still put
    // in front. The next row gets the same byte from the module's state instead of a fixed reply.
    QTest::newRow("set any reply")
        << Setup([](ModuleSim& sim) { sim.transmitter().setReply(Command::TSet, Bytes::hex("01")); }) << 1
        << Bytes::hex("20 05 | 00 33") << Bytes::hex("01");
    QTest::newRow("transmitter changed")
        << Setup([](ModuleSim& sim) { sim.transmitter().setChanged(true); }) << 1 << Bytes::hex("20 05 | 00 33")
        << Bytes::hex("01");
    QTest::newRow("controller changed")
        << Setup([](ModuleSim& sim) { sim.transmitterController().setChanged(true); }) << 239
        << Bytes::hex("50 05 | 01") << Bytes::hex("01");
    QTest::newRow("receiver rate changed")
        << Setup([](ModuleSim& sim) { sim.receiver(4).setChanged(true); }) << 4 << Bytes::hex("41 05 | 01")
        << Bytes::hex("01");
    QTest::newRow("controller board firmware")
        << Setup([](ModuleSim& sim) { sim.controllerBoard().setFirmware(0x0507); }) << 50 << Bytes::hex("01 05")
        << Bytes::hex("05 07");
    QTest::newRow("LH transceiver firmware of hub 1")
        << Setup([](ModuleSim& sim) {
               // replyData() does not set the number of hubs, so the row does it itself, before it
               // reaches for a module of hub 1.
               sim.setHubs(2);
               sim.lhTransceiver(1).setFirmware(0x0a0b);
           })
        << 339 << Bytes::hex("01 05") << Bytes::hex("0a 0b");
    // Receiver 5 is changed but receiver 6 is asked, and it still tells the default 1.0.
    QTest::newRow("on the module it was set for only")
        << Setup([](ModuleSim& sim) { sim.receiver(5).setFactor(2.5f); }) << 6 << Bytes::hex("45 05")
        << Bytes::hex("3f 80 00 00");
}

void tst_modulesim::replyData()
{
    QFETCH(Setup, setup);
    QFETCH(int, id);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, data);

    setup(*m_sim);
    QVERIFY(m_listener->write(QCanBusFrame(quint32(id), command)));
    QVERIFY(m_listener->waitForFrames(1, 200));
    // The first two bytes, code and identifier, are cut off here because replies() already checks
    // them for every command.
    QCOMPARE(Bytes::show(m_listener->frames().first().payload().mid(2)), Bytes::show(data));
}

// Every row sends the same command twice to the transmitter, module 1, so that a fault which ends
// after one command can be told from one that lasts. Firmware is the usual command since its
// reply, 0e, has data bytes that can be cut or added to.
void tst_modulesim::faults_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArrayList>("heard"); // replies to two commands with identifiers 0x11 and 0x12

    const int firmware = Command::Firmware;
    QTest::newRow("normal") << Setup([](ModuleSim&) {}) << firmware
                            << shown({"0e 11 | 01 00", "0e 12 | 01 00"});
    QTest::newRow("silent") << Setup([](ModuleSim& sim) { sim.transmitter().silent(); }) << firmware
                            << QByteArrayList();
    // Only identifier 11 goes unanswered; the fault is used up by then, and 12 is answered as
    // normal.
    QTest::newRow("first command lost") << Setup([](ModuleSim& sim) { sim.transmitter().silentFor(1); })
                                        << firmware << shown({"0e 12 | 01 00"});
    QTest::newRow("byte too many") << Setup([](ModuleSim& sim) { sim.transmitter().wrongLength(); }) << firmware
                                   << shown({"0e 11 | 01 00 00", "0e 12 | 01 00 00"});
    QTest::newRow("byte too few") << Setup([](ModuleSim& sim) { sim.transmitter().wrongLength(-1); }) << firmware
                                  << shown({"0e 11 | 01", "0e 12 | 01"});
    // Each reply carries the identifier one below its command's, so the answer to 12 looks like a
    // late answer to 11.
    QTest::newRow("older identifier") << Setup([](ModuleSim& sim) { sim.transmitter().wrongIdentifier(); })
                                      << firmware << shown({"0e 10 | 01 00", "0e 11 | 01 00"});
    // The copies follow each other directly, before the reply to the next command, since faults()
    // sends 12 only after the simulator has received 11.
    QTest::newRow("twice") << Setup([](ModuleSim& sim) { sim.transmitter().replyTwice(); }) << firmware
                           << shown({"0e 11 | 01 00", "0e 11 | 01 00", "0e 12 | 01 00", "0e 12 | 01 00"});
    QTest::newRow("command ignored") << Setup([](ModuleSim& sim) { sim.transmitter().ignore(Command::Firmware); })
                                     << firmware << QByteArrayList();
    QTest::newRow("other command ignored")
        << Setup([](ModuleSim& sim) { sim.transmitter().ignore(Command::Ping); }) << firmware
        << shown({"0e 11 | 01 00", "0e 12 | 01 00"});
    QTest::newRow("fault of another module") << Setup([](ModuleSim& sim) { sim.supplyManager().silent(); })
                                             << firmware << shown({"0e 11 | 01 00", "0e 12 | 01 00"});
    // Three faults are set in one chain and then taken back together; a fault that normal() left
    // behind would show in the replies.
    QTest::newRow("normal again")
        << Setup([](ModuleSim& sim) { sim.transmitter().silent().wrongLength().replyTwice().normal(); })
        << firmware << shown({"0e 11 | 01 00", "0e 12 | 01 00"});
    QTest::newRow("discharge unanswered") << Setup([](ModuleSim&) {}) << int(Command::TDischarge)
                                          << QByteArrayList();
    QTest::newRow("discharge answered")
        << Setup([](ModuleSim& sim) { sim.transmitter().answerDischarge(); }) << int(Command::TDischarge)
        << shown({"2c 11", "2c 12"});
}

void tst_modulesim::faults()
{
    QFETCH(Setup, setup);
    QFETCH(int, command);
    QFETCH(QByteArrayList, heard);

    setup(*m_sim);
    for (const char identifier : {'\x11', '\x12'}) {
        QByteArray payload;
        payload.append(char(command)).append(identifier);
        QVERIFY(m_listener->write(QCanBusFrame(1, payload)));
        // Gives 1 for identifier 11 and 2 for 12, the number of frames the simulator must have
        // received by then. That keeps the two commands apart and in order.
        QVERIFY(m_sim->waitForFrames(identifier - 0x10));
    }
    // The result is not checked, since a missing reply shows in the comparison of the lists below.
    // The quiet time after it gives surplus replies the chance to arrive.
    m_listener->waitForFrames(heard.size(), 200);
    QVERIFY(quietFor(40));
    QCOMPARE(payloads(m_listener->frames()), heard);
}

void tst_modulesim::delayedReply()
{
    m_sim->transmitter().delay(25);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_listener->write(frame(1, "00 07")));
    QVERIFY(m_listener->waitForFrames(1, 200));
    const qint64 elapsed = timer.elapsed();
    // The timer starts before the command is written, so the time holds the way there and back as
    // well. The delay of 25 ms is the lower limit, and 15 ms more are allowed for everything else.
    QVERIFY2(elapsed >= 25 && elapsed < 25 + 15, qPrintable(QString::number(elapsed)));
    QCOMPARE(Bytes::show(m_listener->frames().first().payload()), Bytes::show(Bytes::hex("0f 07")));
}

void tst_modulesim::addedModule()
{
    QVERIFY(m_listener->write(frame(16, "00 01")));
    QVERIFY(quietFor(40));
    // The module answers from here on, and only what comes now: the first frame heard must carry
    // identifier 02, so the ping sent before is not answered late.
    m_sim->module(0, 16).answer();
    QVERIFY(m_listener->write(frame(16, "00 02")));
    QVERIFY(m_listener->waitForFrames(1, 200));
    QCOMPARE(m_listener->frames().first().frameId(), 16u);
    QCOMPARE(Bytes::show(m_listener->frames().first().payload()), Bytes::show(Bytes::hex("0f 02")));
}

void tst_modulesim::receiverState()
{
    QVERIFY(!m_sim->receiver(5).on());
    QVERIFY(m_listener->write(frame(5, "40 01 | 01")));
    QVERIFY(m_listener->write(frame(5, "41 02 | 01")));
    // A reply shows that the simulator has dealt with the command, so the receiver's state may be
    // read only after both have come. Receiver 6 is looked at as well, to show that the state
    // belongs to one module.
    QVERIFY(m_listener->waitForFrames(2, 200));
    QVERIFY(m_sim->receiver(5).on());
    QCOMPARE(m_sim->receiver(5).rate(), quint8(1));
    QVERIFY(!m_sim->receiver(6).on());

    QVERIFY(m_listener->write(frame(5, "40 03 | 00")));
    QVERIFY(m_listener->waitForFrames(3, 200));
    QVERIFY(!m_sim->receiver(5).on());
}

// Messages that modules send unasked have no identifier: the code is followed directly by the
// cause. The hub given last in the second call moves the sender, so SMOff comes from 100, the
// supply manager of hub 1, while the others come from hub 0.
void tst_modulesim::failureNow()
{
    m_sim->failure(Message::TOff, TransmitterFail::ShortCircuit);
    m_sim->failure(Message::SMOff, SupplyManagerFail::Current, SimWhen::now(), 1);
    m_sim->failure(Message::TCOff, 7);
    QVERIFY(m_listener->waitForFrames(3, 200));
    const QList<QCanBusFrame> frames = m_listener->frames();
    QCOMPARE(frames.at(0).frameId(), 1u);
    QCOMPARE(Bytes::show(frames.at(0).payload()), Bytes::show(Bytes::hex("2a 02")));
    QCOMPARE(frames.at(1).frameId(), 100u);
    QCOMPARE(Bytes::show(frames.at(1).payload()), Bytes::show(Bytes::hex("1c 01")));
    QCOMPARE(frames.at(2).frameId(), 239u);
    QCOMPARE(Bytes::show(frames.at(2).payload()), Bytes::show(Bytes::hex("5b 07")));
}

void tst_modulesim::failureOnCommand()
{
    // Armed for the second TAB to module 1 of hub 0. The TSet in between must not count, though it
    // goes to the same module, and the third TAB must not set it off again. Five frames are due:
    // four replies and the one failure.
    m_sim->failure(Message::TOff, TransmitterFail::LongPulse, SimWhen::command(2, 0, 1, Command::TAB));
    QVERIFY(m_listener->write(frame(1, "21 01")));
    QVERIFY(m_listener->write(frame(1, "20 02 | 00 40")));
    QVERIFY(m_listener->write(frame(1, "21 03")));
    QVERIFY(m_listener->write(frame(1, "21 04")));
    QVERIFY(m_listener->waitForFrames(5, 300));
    QVERIFY(quietFor(40));
    // Right after the reply to the second TAB, and only once.
    QCOMPARE(payloads(m_listener->frames()),
             shown({"2e 01", "2f 02 | 00", "2e 03", "2a 01", "2e 04"}));
}

void tst_modulesim::injectLater()
{
    const QCanBusFrame sample = frame(4, "4a | 7f ff ff");
    QElapsedTimer timer;
    timer.start();
    m_sim->inject(sample, SimWhen::now().after(30));
    QVERIFY(m_listener->waitForFrames(1, 300));
    // elapsed() counts whole milliseconds, so the limit lies one below the 30 ms asked for.
    QVERIFY2(timer.elapsed() >= 29, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(text(m_listener->frames().first()), text(sample));

    // Counted from the moment it is armed: the ping before does not count.
    QVERIFY(m_listener->write(frame(3, "00 01")));
    // The reply to the first ping is awaited before the frame is armed, so that this ping has
    // surely been counted, or rather passed over, by then.
    QVERIFY(m_listener->waitForFrames(2, 200));
    QCanBusFrame remote(7, QByteArray());
    remote.setFrameType(QCanBusFrame::RemoteRequestFrame);
    // Waits for the second frame to identifier 3 from now on, then 5 ms more. Ping 02 is the first
    // and ping 03 the second. The 30 ms of quiet after ping 02 are longer than the 5 ms, so a
    // frame released one ping early would be heard.
    m_sim->inject(remote, SimWhen::frame(2, 3).after(5));
    QVERIFY(m_listener->write(frame(3, "00 02")));
    QVERIFY(m_listener->waitForFrames(3, 200));
    QVERIFY(quietFor(30));
    QCOMPARE(m_listener->frames().size(), 3);
    QVERIFY(m_listener->write(frame(3, "00 03")));
    QVERIFY(m_listener->waitForFrames(5, 200));
    // The 5 ms let the reply to ping 03 go ahead, so the remote frame is the fifth and last, after
    // the sample and three replies.
    QCOMPARE(m_listener->frames().last().frameType(), QCanBusFrame::RemoteRequestFrame);
    QCOMPARE(m_listener->frames().last().frameId(), 7u);
}

void tst_modulesim::batchToVirtualCan()
{
    // Qt's plug-in delivers one frame per batch; an error frame it cannot carry at all.
    QCanBusFrame error(QCanBusFrame::ErrorFrame);
    error.setError(QCanBusFrame::BusOffError);
    m_sim->batch({frame(1, "2e 01"), error, frame(1, "2a 02"), frame(5, "4a 00 00 01")});
    QVERIFY(m_listener->waitForFrames(3, 200));
    QVERIFY(quietFor(30));
    QCOMPARE(payloads(m_listener->frames()), shown({"2e 01", "2a 02", "4a 00 00 01"}));
    QCOMPARE(m_listener->batches(), QList<int>({1, 1, 1}));
}

void tst_modulesim::log()
{
    // Taken from the simulator's own clock, the one that also stamps the received frames, so the
    // two can be compared.
    const double before = m_sim->elapsed();
    QVERIFY(m_listener->write(frame(1, "24 01")));
    QTest::qWait(20);
    QVERIFY(m_listener->write(frame(255, "44")));
    QVERIFY(m_listener->write(frame(2, "32 02")));
    QVERIFY(m_sim->waitForFrames(3));

    const QList<SimFrame> received = m_sim->received();
    QCOMPARE(received.size(), 3);
    QCOMPARE(text(received.at(0).frame), text(frame(1, "24 01")));
    QCOMPARE(text(received.at(1).frame), text(frame(255, "44")));
    QCOMPARE(text(received.at(2).frame), text(frame(2, "32 02")));
    QCOMPARE(received.at(0).client, 1);
    QVERIFY(received.at(0).time >= before);
    const double pause = received.at(1).time - received.at(0).time;
    // The first two frames were written 20 ms apart, of which one is allowed for rounding; the
    // upper limit leaves room for a busy machine. The last two were written back to back and must
    // lie within 10 ms.
    QVERIFY2(pause >= 19 && pause < 60, qPrintable(received.at(1).toString()));
    QVERIFY(received.at(2).time >= received.at(1).time);
    QVERIFY(received.at(2).time - received.at(1).time < 10);

    m_sim->clear();
    QVERIFY(m_sim->received().isEmpty());
    // The frames that waitForFrames() counts are cleared with the log, so the three from before do
    // not satisfy it.
    QVERIFY(!m_sim->waitForFrames(1, 20));
}

void tst_modulesim::counters()
{
    // Six frames go to the transmitter. Four are proper commands and count as such, even the first
    // ping, which stays unanswered: hence four commands but three replies. The other two are
    // refused and count as neither.
    m_sim->transmitter().silentFor(1);
    for (const char* hex : {"00 01", "00 02", "01 03", "20 04 | 00 33", "20 05", "40 06 | 01"})
        QVERIFY(m_listener->write(frame(1, hex)));
    QVERIFY(m_listener->write(frame(255, "43 | 00 14")));
    // Six frames to the transmitter and the broadcast make seven. Both waits are needed, as the
    // counters are read for frames received and for replies sent.
    QVERIFY(m_sim->waitForFrames(7));
    QVERIFY(m_listener->waitForFrames(3, 200));

    const SimModule transmitter = m_sim->transmitter();
    QCOMPARE(transmitter.commands(), 4);
    QCOMPARE(transmitter.count(Command::Ping), 2);
    QCOMPARE(transmitter.count(Command::Firmware), 1);
    QCOMPARE(transmitter.count(Command::TSet), 1);
    QCOMPARE(transmitter.replies(), 3);
    QCOMPARE(transmitter.refused(), 2); // TSet without its data, RSet to the transmitter
    // A broadcast is counted under its own number, 255, and does not add to the transmitter's four
    // commands.
    QCOMPARE(m_sim->module(0, Identifier::Broadcast).count(Command::RStart), 1);

    m_sim->clear();
    QCOMPARE(m_sim->transmitter().commands(), 0);
    QCOMPARE(m_sim->transmitter().refused(), 0);
}

// Sets up a silent module, a changed voltage and a failure armed for the next frame, and expects
// reset() to undo all three: both commands are answered, the voltage is 12000 mV again, and no
// TOff follows. The listener stays connected throughout.
void tst_modulesim::resetRestoresDefaults()
{
    m_sim->transmitter().silent();
    m_sim->supplyManager().setExternalSupplyVoltage(9000);
    m_sim->failure(Message::TOff, 0, SimWhen::frame(1));
    m_sim->reset();
    QVERIFY(m_listener->write(frame(0, "10 01")));
    QVERIFY(m_listener->write(frame(1, "00 02")));
    QVERIFY(m_listener->waitForFrames(2, 200));
    QVERIFY(quietFor(30));
    QCOMPARE(payloads(m_listener->frames()), shown({"1f 01 | 2e e0", "0f 02"}));
}

void tst_modulesim::forwarding()
{
    SimListener second;
    QVERIFY(second.connectDevice());
    QVERIFY(m_sim->waitForConnection(2));

    // A frame no module takes reaches the other device only; a reply reaches both.
    QVERIFY(m_listener->write(frame(77, "01 02 03")));
    QVERIFY(second.waitForFrames(1, 200));
    QCOMPARE(text(second.frames().first()), text(frame(77, "01 02 03")));
    QVERIFY(second.write(frame(0, "00 09")));
    QVERIFY(m_listener->waitForFrames(2, 200));
    QVERIFY(second.waitForFrames(2, 200));
    // A device does not hear its own frames: the first has the ping of the second and its reply,
    // but not the frame to 77 that it wrote itself. The second, in turn, lacks its own ping.
    QCOMPARE(payloads(m_listener->frames()), shown({"00 09", "0f 09"}));
    QCOMPARE(payloads(second.frames()), shown({"01 02 03", "0f 09"}));
    // Clients are numbered from 1 in the order in which they connected, here the listener of
    // init() and then the second.
    QCOMPARE(m_sim->received().at(0).client, 1);
    QCOMPARE(m_sim->received().at(1).client, 2);
}

void tst_modulesim::connections()
{
    QCOMPARE(m_sim->connections(), 1);
    auto second = std::make_unique<SimListener>();
    QVERIFY(second->connectDevice());
    QVERIFY(m_sim->waitForConnection(2));
    QCOMPARE(m_sim->connections(), 2);
    second.reset();
    // The hub learns of the closed connection only through its event loop, so the count is asked
    // for again until it falls.
    QTRY_COMPARE(m_sim->connections(), 1);
}

void tst_modulesim::latency()
{
    QList<double> times;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        QByteArray ping;
        ping.append(char(Command::Ping)).append(char(i + 1));
        QVERIFY(m_listener->write(QCanBusFrame(Identifier::Transmitter, ping)));
        QVERIFY(m_listener->waitForFrames(i + 1, 100));
        times << double(timer.nsecsElapsed()) / 1e6;
        // The replies are told apart by identifiers 1 to 20, so a late answer to an earlier ping
        // cannot be timed as the answer to this one.
        QCOMPARE(int(quint8(m_listener->frames().last().payload().at(1))), i + 1);
    }
    std::sort(times.begin(), times.end());
    // With 20 sorted times the median is the mean of the tenth and eleventh, indexes 9 and 10.
    // Only the median is judged, so that a few slow rounds on a busy machine do not fail the test;
    // the slowest is just printed.
    const double median = (times.at(9) + times.at(10)) / 2;
    qInfo("round trip: median %.3f ms, slowest %.3f ms", median, times.last());
    QVERIFY2(median < 5, qPrintable(QString::number(median)));
}

void tst_modulesim::noStallAfterUnansweredFrame()
{
    // As in the recovery sequence: a frame that gets no reply, then 1 ms later a command. Without quick
    // ACKs at the hub the device's socket holds the command until a delayed ACK, about 40 ms.
    QList<double> times;
    for (int i = 0; i < 10; ++i) {
        QVERIFY(m_listener->write(frame(Identifier::Broadcast, "44")));
        QTest::qWait(1);
        QElapsedTimer timer;
        timer.start();
        QByteArray ping;
        ping.append(char(Command::Ping)).append(char(i + 1));
        QVERIFY(m_listener->write(QCanBusFrame(Identifier::Transmitter, ping)));
        // Only the pings are answered, so the broadcasts do not add to the number of frames
        // awaited.
        QVERIFY(m_listener->waitForFrames(i + 1, 100));
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    // Index 8 of ten sorted times is the second slowest: one slow round is forgiven, two are not.
    // The limit of 10 ms lies well above a normal round trip and well below the 40 ms of a delayed
    // ACK.
    QVERIFY2(times.at(8) < 10, qPrintable(QString::number(times.at(8))));
}

void tst_modulesim::program()
{
    // The program, not the library in this process, owns the hub here.
    m_listener.reset();
    // Frees the port, without which the program could not open its hub there. cleanup() finds both
    // pointers empty afterwards, which does no harm.
    m_sim.reset();

    QProcess process;
    process.start(QStringLiteral(MODULESIM_BINARY), {QStringLiteral("--hubs"), QStringLiteral("2"),
                                                     QStringLiteral("--verbose")});
    QVERIFY(process.waitForStarted());
    QByteArray output;
    // The output may come in pieces, so each try adds what is new to the text gathered so far and
    // searches the whole. The device may connect only after this line, when the hub is there to
    // take it.
    QTRY_VERIFY((output += process.readAllStandardOutput()).contains("modulesim: 2 hub(s) on 127.0.0.1:35468"));

    SimListener listener;
    QVERIFY(listener.connectDevice());
    // Identifier 100 is the supply manager of hub 1, so an answer also shows that "--hubs 2" took
    // effect.
    QVERIFY(listener.write(frame(100, "00 2a")));
    QVERIFY(listener.waitForFrames(1, 500));
    QCOMPARE(text(listener.frames().first()), text(frame(100, "0f 2a")));
    QTRY_VERIFY((output += process.readAllStandardOutput()).contains(" rx #1 100##002a"));

    process.terminate();
    // Shows that the program ends when asked to; left running, it would keep the port from the
    // tests that follow.
    QVERIFY(process.waitForFinished());
}

void tst_modulesim::programOnPlugin()
{
    m_listener.reset();
    m_sim.reset();

    // A plug-in that makes no device: the program says so and ends.
    QProcess failing;
    failing.start(QStringLiteral(MODULESIM_BINARY), {QStringLiteral("--plugin"), QStringLiteral("nosuchplugin")});
    QVERIFY(failing.waitForFinished());
    QCOMPARE(failing.exitCode(), 1);
    QVERIFY(failing.readAllStandardError().contains("modulesim: cannot open nosuchplugin on can0"));

    // On a device of Qt's virtual plug-in, which here holds the plug-in's own hub, the modules answer as
    // a device of the plug-in hears them.
    QProcess process;
    process.start(QStringLiteral(MODULESIM_BINARY), {QStringLiteral("--plugin"), QStringLiteral("virtualcan"),
                                                     QStringLiteral("--interface"), QStringLiteral("can0")});
    QVERIFY(process.waitForStarted());
    QByteArray output;
    QTRY_VERIFY((output += process.readAllStandardOutput()).contains("modulesim: 1 hub(s) on virtualcan can0"));
    SimListener listener;
    QVERIFY(listener.connectDevice());
    // The ping is written again on each try until an answer comes, because the program and the
    // listener may not both be connected at the first one. All pings are alike, so it does not
    // matter which of them was answered.
    QTRY_VERIFY(listener.write(frame(1, "00 2b")) && listener.waitForFrames(1, 200));
    QCOMPARE(text(listener.frames().first()), text(frame(1, "0f 2b")));

    process.terminate();
    QVERIFY(process.waitForFinished());
}

// Sets up a QCoreApplication, which gives sockets, timers and processes their event loop without
// needing a display. The include after it is required because a class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(tst_modulesim)
#include "tst_modulesim.moc"
