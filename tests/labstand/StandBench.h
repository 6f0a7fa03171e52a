#pragma once
// The real server on the simulated stand, for the stand tests: one simulator and one server per test
// program, the stand's module under test modelled by SimStand, and the traffic read back as text.
// Used from the test's main thread.

#include "SimStand.h"
#include "SystemBench.h"

#include "records/StandReport.h"
#include "records/StandTask.h"

#include <QMetaType>
#include <QSet>

#include <memory>

Q_DECLARE_METATYPE(StandTask)

// The stand's bench; LabBench has the same verbs.
class StandBench
{
public:
    // The module under test, in the slot of the main unit's first switch.
    static constexpr quint8 Module = 2;

    // A task to the module under test, with identifier 7.
    static StandTask task(StandTask::Test test, quint8 firstRelay, quint8 lastRelay, quint8 rows, quint16 time,
                          quint16 cycles = 1);
    // The stand worker's refusal with that diagnostic.
    static QString refusal(const QString& diagnostic);

    // Once per test program: the simulator, with the stand renewed.
    bool start();
    // A fresh server; toolBoard puts the tool board's marker file beside it.
    bool startServer(bool toolBoard = false);
    // False, and the test failed, when the server wrote a line no test expected.
    bool stopServer();
    // Sound modules on the stand's defaults, with the stand as the receivers' sample source.
    void renew();
    // Initialises the server with the factor that receiver 4 reports and the locale's language, then
    // empties the log.
    bool initialize(float currentFactor, quint8 locale = 0);

    // The stand report that answers the task, or null with the error text in error.
    std::unique_ptr<StandReport> run(const StandTask& task, QString* error = nullptr);
    QString error(const StandTask& task) { return m_bench.error(task); }

    // What a stand test's story (BusLog::story) is told of: the module under test, the transmitter and the
    // broadcast.
    static QSet<quint8> storyModules();

    SystemBench& bench() { return m_bench; }
    ModuleSim& sim() { return m_bench.sim(); }
    SimStand& stand() { return m_stand; }

private:
    SystemBench m_bench;
    SimStand m_stand;
};
