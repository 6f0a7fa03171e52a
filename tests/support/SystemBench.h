#pragma once
// The one bench of the system tests: the module simulator that owns the virtual CAN hub, the real server
// process on a CAN plug-in of the test's choice with one test client, and the in-process bus harness for
// threads of the module link. Test thread only. The waits for a device to leave or join the hub and for
// a report end on the condition itself, never after a set sleep.
//
//     SystemBench m_bench;                         // a member of the test object; SystemBench m_bench{2}: two hubs
//     QVERIFY(m_bench.startSimulator());           // initTestCase: before any CAN device opens
//     QVERIFY(m_bench.startServer());              // "virtualcan"; or (SystemBench::TestPlugin), or (.., true)
//                                                  // with the tool board's marker
//     m_bench.sim().receiver(5).silent();          // the simulator's named faults
//     auto report = m_bench.run(task);             // the next report, whatever it is
//     auto done = m_bench.answer(task);            // the answer, sent again while a recovery refuses it
//     QString text = m_bench.error(task);          // the error text of the answer
//     m_bench.stopServer();                        // cleanup: fails the test on a warning line it did not expect
//
//     QVERIFY(m_bench.connectHarness());           // in-process instead: a thread of the module link
//     QVERIFY(m_bench.harness().run(&probe));      // runs against the simulator as the dispatcher routes it
//
// A test that expects a warning line of the server says so: server().waitForErrorLine(),
// server().countErrorLines() or server().expectErrorLines().
//
// With SERVERSIDE_TEST_CAN=socketcan (scripts/vm.sh, on a machine with a CAN interface "can0") the
// simulator plays the modules on can0 through Qt's "socketcan" plug-in as well, and a server asked for
// "virtualcan" starts as on the instrument: with no SERVERSIDE_CAN_* variables, on socketcan and can0.

#include "BusHarness.h"
#include "ModuleSim.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include "records/Report.h"
#include "records/Task.h"

#include <QList>
#include <QMetaType>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <memory>

// What a test row makes the simulated modules do before its task.
using SimScript = std::function<void(ModuleSim& sim)>;
Q_DECLARE_METATYPE(SimScript)

class SystemBench
{
public:
    // The CAN plug-ins a server can be given.
    static const QString VirtualCan;   // Qt's "virtualcan" over loopback, to the simulator's hub
    static const QString TestPlugin;   // our "serversidetest": batches, error and remote frames, device errors
    static const QString NoPlugin;     // a null text: the server's own default, which finds no bus here

    // Whether this run is on the socketcan bench: VirtualCan then stands for the instrument's own path.
    static bool onSocketCan();

    // The simulator plays one hub unless told otherwise; sim() and harness() are there from the start.
    explicit SystemBench(int hubs = 1);
    ~SystemBench();

    SystemBench(const SystemBench&) = delete;
    SystemBench& operator=(const SystemBench&) = delete;

    // Once, before the first CAN device opens: the simulator must own the hub. A test without a bus, or
    // on another plug-in, may leave it out.
    bool startSimulator();

    // Extra environment for the servers started from now on.
    void setServerEnvironment(const QString& name, const QString& value);
    // A fresh server in a fresh working folder, with the tool board's marker there when asked, and its
    // client connected. With a plug-in on the simulator's hub it returns once the server's device has
    // joined the hub, and the simulator's log starts empty.
    bool startServer(const QString& plugin = VirtualCan, bool toolBoard = false);
    // The client and the server go; the simulator sees the device leave and gets back its modules'
    // defaults. A line on the server's standard error that the test did not expect fails the test;
    // returns false then.
    bool stopServer();
    bool serverRunning() const { return m_server != nullptr && m_server->running(); }
    // The client disconnects and a new one connects to the running server.
    bool reconnectClient();

    // The in-process harness, for threads of the module link run in the test's own process, routed as
    // the dispatcher routes them; connectHarness() puts its device on the simulator's hub.
    BusHarness& harness();
    bool connectHarness();

    ModuleSim& sim() { return *m_sim; }
    ServerProcess& server() { return *m_server; }
    TestClient& client() { return *m_client; }

    // Sends the task and waits for the next report; an error or a missing report is told in the output.
    std::unique_ptr<Report> run(const Task& task, int timeout = 3000);
    // The report that answers the task. A task refused because a recovery still runs goes again, so tests
    // chain tasks without waiting themselves.
    std::unique_ptr<Report> answer(const Task& task, int timeout = 10000);
    // The answer (as answer()) when it is a report of class T; otherwise null, and why (the error text, or
    // "no answer") goes to error when given, else to the output.
    template <class T>
    std::unique_ptr<T> answerAs(const Task& task, int timeout = 10000, QString* error = nullptr);
    // The error text that answers the task (as answer()); empty when another report answers it.
    QString error(const Task& task, int timeout = 10000);
    // Initialises the server in English (locale 0) or Russian (1), which reads the receivers' factors that
    // every converted sample needs, then empties the simulator's log. False when no initialisation
    // report answers.
    bool initialize(quint8 locale = 0);
    // Until the recovery sequence has sent its transmitter stop, with command identifier 255.
    bool waitForRecovery(int timeout = 2000);
    // Whether the server takes a task now, as it does while no recovery runs: a command without an
    // operation is answered, not refused. It sends nothing.
    bool takesTasks();
    // Until the server takes tasks again.
    bool waitForRecoveryEnd(int timeout = 15000);

private:
    // The devices on the simulator's hub besides a server's: the harness's, once there is one.
    int others() const;
    // Until only those are on the hub.
    bool waitForServerGone();
    // Why a report is not the one asked for: its error text, or "no answer".
    static QString whyNot(const std::unique_ptr<Report>& report);
    // After a report: the simulator has read what the server's device wrote before it, so that a table
    // compares received() at once.
    void catchUp();

    std::unique_ptr<ModuleSim> m_sim;
    std::unique_ptr<BusHarness> m_harness;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<TestClient> m_client;
    QProcessEnvironment m_environment;
    bool m_onHub = false;
};

template <class T>
std::unique_ptr<T> SystemBench::answerAs(const Task& task, int timeout, QString* error)
{
    std::unique_ptr<Report> report = answer(task, timeout);
    if (dynamic_cast<T*>(report.get()) != nullptr)
        return std::unique_ptr<T>(static_cast<T*>(report.release()));
    if (error != nullptr)
        *error = whyNot(report);
    else
        qWarning("%s", qPrintable(whyNot(report)));
    return nullptr;
}
