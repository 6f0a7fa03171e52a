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

    // The simulator, then the server; toolBoard puts the tool board's marker file beside the server.
    bool start(bool toolBoard = false);
    // False, and the test failed, when the server wrote a line no test expected.
    bool stop();
    // Sound modules on the stand's defaults, with the stand as the receivers' sample source.
    void renew();
    // Initialises the server with the factor that receiver 4 reports and the locale's language, then
    // empties the log.
    bool prepare(float currentFactor, quint8 locale = 0);

    // The stand report that answers the task, or null with the error text in error.
    std::unique_ptr<StandReport> run(const StandTask& task, QString* error = nullptr);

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
