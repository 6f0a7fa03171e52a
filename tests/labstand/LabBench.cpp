/*
 * Drives the simulated laboratory around a running server. The simulator is started once with two
 * hubs; prepare() then stops the server, puts the wiring and echo device back, and starts and
 * initialises a new server. After that run() sends one task and returns its report, while
 * workerFrames() picks the worker's own frames out of what the simulator received.
 */
#include "LabBench.h"

#include "BusLog.h"

LabTask LabFields::task(quint32 identifier) const
{
    return LabTask(identifier, test, rowsRelays, rows, hub, hardwareIdentifier, firstRelay, lastRelay, cycles, pulse,
                   pause, samples, voltageIndex, convert, positive, plus);
}

LabFields fields(LabTask::Test test, const std::function<void(LabFields&)>& edit)
{
    LabFields f;
    f.test = test;
    // Calling an empty std::function throws, so without an edit the defaults stay as they are.
    if (edit)
        edit(f);
    return f;
}

QString LabBench::refusal(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nLabThread::validateTask, test == ") + diagnostic;
}

bool LabBench::start()
{
    if (!m_bench.startSimulator())
        return false;
    m_bench.sim().setHubs(2);
    return true;
}

bool LabBench::startServer(bool toolBoard)
{
    return m_bench.startServer(SystemBench::VirtualCan, toolBoard);
}

bool LabBench::stopServer()
{
    return m_bench.stopServer();
}

void LabBench::renew()
{
    m_lab.reset();
    m_echo.normal();
    m_lab.attach(sim());
    m_echo.attach(sim());
}

bool LabBench::initialize(quint8 locale)
{
    const bool initialized = m_bench.initialize(locale);
    m_echo.normal();
    return initialized;
}

bool LabBench::prepare(bool toolBoard, quint8 locale)
{
    stopServer();
    renew();
    return startServer(toolBoard) && initialize(locale);
}

std::unique_ptr<Report> LabBench::run(const LabTask& task, QString* error, int timeout)
{
    return m_bench.answerAs<LabReport>(task, timeout, error);
}

QList<SimFrame> LabBench::workerFrames(int frameId, int code)
{
    QList<SimFrame> frames;
    for (const SimFrame& frame : m_bench.sim().received()) {
        const QByteArray payload = frame.payload();
        // The recovery stops the receivers, which no laboratory test does.
        if (payload.isEmpty() || BusLog::isRecovery(frame))
            continue;
        // A negative frameId or code switches that filter off. The code is the first payload byte,
        // which exists because empty payloads were skipped above.
        if ((frameId >= 0 && int(frame.frameId()) != frameId) || (code >= 0 && quint8(payload.at(0)) != code))
            continue;
        frames.append(frame);
    }
    return frames;
}
