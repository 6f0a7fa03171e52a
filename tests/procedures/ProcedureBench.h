#pragma once
// The real server on the simulated instrument with one client, for the tests of the procedures: the
// simulator is started once per test program, a server for each test. Used from the test's main thread.

#include "ModuleSim.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include "records/Report.h"
#include "records/Task.h"

#include <memory>

class ProcedureBench
{
public:
    ProcedureBench();
    ~ProcedureBench();

    // Owns the hub of the virtual CAN bus; must run before the first server.
    bool startSimulator();
    // A fresh server process, with the marker file of the tool board in its working folder when asked.
    bool startServer(bool toolBoard = false);
    // Stops the server and brings every simulated module back to its defaults.
    void reset();

    ModuleSim& sim() { return *m_sim; }
    ServerProcess& server() { return *m_server; }
    // For tasks whose answers a test takes itself, as when one task overtakes another.
    TestClient& client() { return *m_client; }

    // The report that answers the task. A failed task leaves a recovery running for a moment, and a task
    // refused for it is sent again, so tests can chain tasks without waiting themselves.
    std::unique_ptr<Report> answer(const Task& task, int timeout = 10000);
    // The error text that answers the task; empty when the answer is another report.
    QString error(const Task& task);

private:
    std::unique_ptr<ModuleSim> m_sim;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<TestClient> m_client;
};
