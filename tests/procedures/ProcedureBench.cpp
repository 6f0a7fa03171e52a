#include "ProcedureBench.h"

#include "records/ErrorReport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

namespace {

// The language-independent part of the refusal while a recovery runs.
const QString DuringRecovery = QStringLiteral(", m_crashThread != nullptr");

} // namespace

ProcedureBench::ProcedureBench() = default;

ProcedureBench::~ProcedureBench()
{
    reset();
}

bool ProcedureBench::startSimulator()
{
    m_sim = std::make_unique<ModuleSim>();
    return m_sim->start();
}

bool ProcedureBench::startServer(bool toolBoard)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("SERVERSIDE_CAN_PLUGIN"), QStringLiteral("virtualcan"));
    environment.insert(QStringLiteral("SERVERSIDE_CAN_INTERFACE"), QStringLiteral("can0"));
    // The simulator counts live connections: the server before must be gone, or its late goodbye would
    // cancel out the new server's hello.
    if (!QTest::qWaitFor([this] { return m_sim->connections() == 0; }, 5000))
        return false;
    m_server = std::make_unique<ServerProcess>(environment);
    if (toolBoard) {
        QFile marker(m_server->workingDirectory() + QStringLiteral("/toolboard"));
        if (!marker.open(QIODevice::WriteOnly))
            return false;
    }
    m_client = std::make_unique<TestClient>();
    // The server opens its CAN device when its first client connects.
    return m_server->start() && m_client->connectToServer() && m_sim->waitForConnection(1);
}

void ProcedureBench::reset()
{
    m_client.reset();
    m_server.reset();
    if (m_sim != nullptr)
        m_sim->reset();
}

std::unique_ptr<Report> ProcedureBench::answer(const Task& task, int timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        m_client->send(task);
        std::unique_ptr<Report> report = m_client->waitForReport(int(qMax<qint64>(deadline.remainingTime(), 1)));
        const auto* error = reportAs<ErrorReport>(report);
        if (error == nullptr || !error->errorString().contains(DuringRecovery) || deadline.hasExpired())
            return report;
        QTest::qWait(10);
    }
}

QString ProcedureBench::error(const Task& task)
{
    const std::unique_ptr<Report> report = answer(task);
    const auto* error = reportAs<ErrorReport>(report);
    return error != nullptr ? error->errorString() : QString();
}
