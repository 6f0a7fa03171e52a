#pragma once
// The real server on the simulated bus with one test client, for the tests of single module commands. Each
// test gets a fresh server, so its command identifiers start at 1. Test thread only.

#include "ModuleSim.h"
#include "ServerProcess.h"
#include "TestClient.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

#include <functional>
#include <memory>

class Report;
class Task;

// What a test row makes the simulated modules do before its task.
using SimScript = std::function<void(ModuleSim& sim)>;
Q_DECLARE_METATYPE(SimScript)

class CommandBench
{
public:
    // Once, before the first server: the simulator must own the virtual hub.
    bool startSimulator();
    bool startServer();
    // The server and the client go; the simulator keeps running with its modules back to their defaults.
    void stop();

    bool serverRunning() const { return m_server != nullptr && m_server->running(); }
    ModuleSim& sim() { return *m_sim; }
    TestClient& client() { return *m_client; }

    // Sends the task and waits for the next report.
    std::unique_ptr<Report> run(const Task& task, int timeout = 3000);
    // Waits until the recovery sequence has sent its transmitter stop, command identifier 255.
    bool waitForRecovery(int timeout = 2000);

    // "frame identifier: payload bytes", the identifier in decimal and the bytes in hex: "1: 20 01 07 ff".
    static QStringList frames(const QList<SimFrame>& frames);
    // The log lines after their time stamp column; a line whose column is not a stamp stays whole.
    static QStringList withoutTimeStamps(const QStringList& lines);

private:
    std::unique_ptr<ModuleSim> m_sim;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<TestClient> m_client;
};
