/*
 * Runs the simulator, the server and one client for a test, and renders frames and log lines as
 * text to compare. The order of calls matters: startSimulator comes first because startServer and
 * stop both use the simulator, and run needs the client that startServer creates. After stop the
 * simulator stays, so the next startServer can follow directly.
 */
#include "CommandBench.h"

#include "records/ErrorReport.h"

#include "records/Report.h"
#include "records/Task.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

namespace {

// Compared with whole entries of frames(), so it must keep that format: decimal frame identifier,
// then two lower-case hex digits per byte.
const QString RecoveryStop = QStringLiteral("1: 24 ff");

} // namespace

bool CommandBench::startSimulator()
{
    m_sim = std::make_unique<ModuleSim>();
    return m_sim->start();
}

bool CommandBench::startServer()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("SERVERSIDE_CAN_PLUGIN"), QStringLiteral("virtualcan"));
    environment.insert(QStringLiteral("SERVERSIDE_CAN_INTERFACE"), QStringLiteral("can0"));
    // Read before the server exists, so that the wait below is met only by one connection more
    // than there was.
    const int connectionsBefore = m_sim->connections();
    m_server = std::make_unique<ServerProcess>(environment);
    m_client = std::make_unique<TestClient>();
    // The server opens its CAN device when its first client connects.
    if (!m_server->start() || !m_client->connectToServer() || !m_sim->waitForConnection(connectionsBefore + 1))
        return false;
    // Drops whatever was logged while connecting, so a test sees only the frames that follow.
    m_sim->clear();
    return true;
}

void CommandBench::stop()
{
    m_client.reset();
    m_server.reset();
    m_sim->reset();
    // Let the hub see the old device leave before the next one connects.
    QTest::qWait(50);
}

std::unique_ptr<Report> CommandBench::run(const Task& task, int timeout)
{
    m_client->send(task);
    std::unique_ptr<Report> report = m_client->waitForReport(timeout);
    // An unexpected refusal or failure says why in the test's output.
    if (const auto* error = reportAs<ErrorReport>(report))
        qWarning("%s", qPrintable(error->errorString()));
    else if (report == nullptr)
        qWarning("no report within %d ms", timeout);
    return report;
}

bool CommandBench::waitForRecovery(int timeout)
{
    // Each poll searches the whole log, so a stop that arrived before this call counts too.
    return QTest::qWaitFor([&] { return frames(m_sim->received()).contains(RecoveryStop); }, timeout);
}

QStringList CommandBench::frames(const QList<SimFrame>& frames)
{
    QStringList result;
    for (const SimFrame& frame : frames) {
        QString text = QString::number(frame.frameId()) + QLatin1Char(':');
        for (const char byte : frame.payload())
            text += QStringLiteral(" %1").arg(quint8(byte), 2, 16, QLatin1Char('0'));
        result.append(text);
    }
    return result;
}

QStringList CommandBench::withoutTimeStamps(const QStringList& lines)
{
    // Seven characters of blanks or digits, the last one a digit, then a space: eight in all,
    // which is what mid(8) cuts off.
    static const QRegularExpression stamp(QStringLiteral("^[ 0-9]{6}[0-9] "));
    QStringList result;
    for (const QString& line : lines)
        result.append(stamp.match(line).hasMatch() ? line.mid(8) : line);
    return result;
}
