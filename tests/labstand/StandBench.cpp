/*
 * Passes the stand tests' calls on to the system bench and keeps the simulated stand in step with
 * that bench's simulator. The simulator must be started before renew can reset and attach to it,
 * so start does both in that order. Tasks then go through run, which waits up to 30000 ms for a
 * StandReport.
 */
#include "StandBench.h"

namespace {

constexpr quint8 OutputCurrentReceiver = 4;
constexpr quint8 Transmitter = 1;
constexpr quint8 Broadcast = 255;

} // namespace

StandTask StandBench::task(StandTask::Test test, quint8 firstRelay, quint8 lastRelay, quint8 rows, quint16 time,
                           quint16 cycles)
{
    return StandTask(7, test, Module, firstRelay, lastRelay, rows, time, cycles, false);
}

QString StandBench::refusal(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nStandThread::validateTask, ") + diagnostic;
}

bool StandBench::start()
{
    if (!m_bench.startSimulator())
        return false;
    renew();
    return true;
}

bool StandBench::startServer(bool toolBoard)
{
    return m_bench.startServer(SystemBench::VirtualCan, toolBoard);
}

bool StandBench::stopServer()
{
    return m_bench.stopServer();
}

void StandBench::renew()
{
    sim().reset();
    m_stand.reset();
    m_stand.attach(sim());
}

bool StandBench::initialize(float currentFactor, quint8 locale)
{
    // The simulated receiver and the stand model get the same factor before the server
    // initialises; differing factors would scale the samples wrongly.
    sim().receiver(OutputCurrentReceiver).setFactor(currentFactor);
    m_stand.setFactor(OutputCurrentReceiver, currentFactor);
    return m_bench.initialize(locale);
}

std::unique_ptr<StandReport> StandBench::run(const StandTask& task, QString* error)
{
    return m_bench.answerAs<StandReport>(task, 30000, error);
}

QSet<quint8> StandBench::storyModules()
{
    return {Module, Transmitter, Broadcast};
}
