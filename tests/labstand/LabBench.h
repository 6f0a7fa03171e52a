#pragma once
// The real server on the simulated instrument with the laboratory's wiring and echo device, for the tests
// of the laboratory worker. The simulator plays two hubs, so that a task with the plus flag finds hub 1.
// Used from the test's main thread.

#include "SystemBench.h"
#include "SimEcho.h"
#include "SimLab.h"

#include "records/LabReport.h"
#include "records/LabTask.h"

#include <QMetaType>

#include <functional>
#include <memory>

// The fields of a laboratory task, with values that pass every rule; a test changes what it needs.
struct LabFields
{
    LabTask::Test test = LabTask::Test::None;
    QVector<QPair<quint8, quint8>> rowsRelays;
    QVector<quint8> rows;
    quint8 hub = 0;
    quint8 hardwareIdentifier = 0;
    quint8 firstRelay = 0;
    quint8 lastRelay = 1;
    quint16 cycles = 1;
    quint16 pulse = 40;
    quint16 pause = 20;
    quint16 samples = 1;
    quint16 voltageIndex = 102;
    bool convert = false;
    bool positive = true;
    bool plus = false;

    LabTask task(quint32 identifier = 8) const;
};

Q_DECLARE_METATYPE(LabFields)

// The fields of a task of that test, as edit changes them.
LabFields fields(LabTask::Test test, const std::function<void(LabFields&)>& edit = {});

// The laboratory report of an answer, or null for any other.
inline const LabReport* lab(const std::unique_ptr<Report>& report)
{
    return reportAs<LabReport>(report);
}

// The laboratory's bench; StandBench has the same verbs.
class LabBench
{
public:
    // The laboratory worker's refusal: the diagnostic follows "test == ".
    static QString refusal(const QString& diagnostic);

    // Once per test program: the simulator, with two hubs.
    bool start();
    // A fresh server; toolBoard puts the tool board's marker file beside it.
    bool startServer(bool toolBoard = false);
    // False, and the test failed, when the server wrote a line no test expected.
    bool stopServer();
    // The healthy laboratory: its wiring and echo device on the modules' defaults.
    void renew();
    // Initialises the server in English (locale 0) or Russian (1), then empties the log.
    bool initialize(quint8 locale = 0);
    // All of the above for a test of its own: a fresh server on the healthy laboratory, initialised.
    bool prepare(bool toolBoard = false, quint8 locale = 0);

    SystemBench& bench() { return m_bench; }
    ModuleSim& sim() { return m_bench.sim(); }
    SimLab& lab() { return m_lab; }
    SimEcho& echo() { return m_echo; }

    // The laboratory report that answers the task, or null with the answer's error text in error.
    std::unique_ptr<Report> run(const LabTask& task, QString* error = nullptr, int timeout = 30000);
    QString error(const LabTask& task) { return m_bench.error(task); }

    // The frames the worker sent, oldest first: the recovery's own commands (command identifier 255)
    // left out; with a module and code, only those.
    QList<SimFrame> workerFrames(int frameId = -1, int code = -1);

private:
    SystemBench m_bench;
    SimLab m_lab;
    SimEcho m_echo;
};

// What a test row makes the laboratory do before its task.
using LabSetup = std::function<void(LabBench&)>;
Q_DECLARE_METATYPE(LabSetup)
