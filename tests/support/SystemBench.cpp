#include "SystemBench.h"

#include "BusLog.h"

#include "records/CommandTask.h"
#include "records/ErrorReport.h"
#include "records/InitializeTask.h"
#include "records/RecordCode.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr quint8 InitializeCode = RecordCode::Initialize;
// Written as frames() prints it: frame 1, payload 24 ff, where ff is RecoveryIdentifier.
const QString RecoveryStop = QStringLiteral("1: 24 ff");
// The language-independent part of the refusal while a recovery runs.
const QString DuringRecovery = QStringLiteral(", m_crashThread != nullptr");

} // namespace

const QString SystemBench::VirtualCan = QStringLiteral("virtualcan");
const QString SystemBench::TestPlugin = QStringLiteral("serversidetest");
// Null, not merely empty: startServer() asks isNull() to tell this case from a named plug-in.
const QString SystemBench::NoPlugin;

SystemBench::SystemBench(int hubs)
    : m_sim(std::make_unique<ModuleSim>(hubs))
{
}

SystemBench::~SystemBench()
{
    // The server's and the harness's devices go while the simulator still exists; m_sim is
    // destroyed after this body.
    m_client.reset();
    m_server.reset();
    m_harness.reset();
}

bool SystemBench::onSocketCan()
{
    return qEnvironmentVariable("SERVERSIDE_TEST_CAN") == QLatin1String("socketcan");
}

bool SystemBench::startSimulator()
{
    return m_sim->start() && (!onSocketCan() || m_sim->openDevice(QStringLiteral("socketcan"), QStringLiteral("can0")));
}

void SystemBench::setServerEnvironment(const QString& name, const QString& value)
{
    m_environment.insert(name, value);
}

bool SystemBench::startServer(const QString& plugin, bool toolBoard)
{
    m_client.reset();
    m_server.reset();
    QProcessEnvironment environment = m_environment;
    const bool instrumentPath = onSocketCan() && plugin == VirtualCan;
    // True when the server's device will join the simulator's hub: TestPlugin on either bench,
    // VirtualCan off the socketcan bench, NoPlugin on neither.
    m_onHub = !instrumentPath && (plugin == VirtualCan || plugin == TestPlugin);
    if (!plugin.isNull() && !instrumentPath) {
        environment.insert(QStringLiteral("SERVERSIDE_CAN_PLUGIN"), plugin);
        environment.insert(QStringLiteral("SERVERSIDE_CAN_INTERFACE"), QStringLiteral("can0"));
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(SERVERSIDE_PLUGIN_PATH));
    }
    // The socketcan bench has a can0, which a test of the server's own default without a bus must not find.
    if (plugin.isNull() && onSocketCan())
        environment.insert(QStringLiteral("SERVERSIDE_CAN_INTERFACE"), QStringLiteral("nocan0"));
    // The simulator counts live connections: the device before must have left, or its late goodbye would
    // cancel out the new device's hello.
    if (m_onHub && !waitForServerGone()) {
        qWarning("SystemBench: %d devices on the hub, %d expected", m_sim->connections(), others());
        return false;
    }
    m_server = std::make_unique<ServerProcess>(environment);
    if (toolBoard) {
        // The empty file is created and closed before start() below, so the process finds it from
        // its first moment.
        QFile marker(m_server->workingDirectory() + QStringLiteral("/toolboard"));
        if (!marker.open(QIODevice::WriteOnly))
            return false;
    }
    // Qt's plug-in tells that another process holds the hub and that its device reached it.
    if (plugin == VirtualCan && !instrumentPath)
        m_server->expectErrorLines(QRegularExpression(QStringLiteral(
            "^qt\\.canbus\\.plugins\\.virtualcan: (Server \\[0x[0-9a-f]+\\] could not be started, port 35468 is "
            "already in use\\.|Client \\[0x[0-9a-f]+\\] socket connected\\.)$")));
    // Qt's socketcan plug-in sets its default bit rate through libsocketcan, which this machine may lack
    // and which a vcan interface cannot take; the device opens all the same.
    if (instrumentPath)
        m_server->expectErrorLines(QRegularExpression(QStringLiteral(
            "^(qt\\.canbus\\.plugins\\.socketcan: (Cannot load library libsocketcan, some functionality will "
            "not be available\\.|Cannot load library socketcan: .*|Function can_set_bitrate\\(\\) is not "
            "available\\.|Cannot apply parameter: 4 with value: 500000\\.)|Cannot load library socketcan: .*)$")));
    // Without a plug-in named, the server's own finds no library and no interface here, and says so.
    if (plugin.isNull())
        m_server->expectErrorLines(QRegularExpression(QStringLiteral(
            "^(qt\\.canbus\\.plugins\\.socketcan: Cannot load library .*|Cannot load library socketcan: .*|"
            "Core::Core, !m_canBusDevice->connectDevice\\(\\))$")));
    m_client = std::make_unique<TestClient>();
    // The server opens its CAN device when its first client connects.
    if (!m_server->start() || !m_client->connectToServer())
        return false;
    if (m_onHub) {
        if (!m_sim->waitForConnection(others() + 1))
            return false;
        m_sim->clear();
    }
    return true;
}

bool SystemBench::stopServer()
{
    m_client.reset();
    QStringList unexpected;
    if (m_server != nullptr) {
        m_server->stop();
        // Asked after stop(), which reads the rest of the output, and before reset() destroys the
        // collected lines.
        unexpected = m_server->unexpectedLines();
        m_server.reset();
    }
    if (m_onHub)
        (void)waitForServerGone();
    // Follows the wait, so that the modules normally get their defaults back with no server device
    // left on the hub.
    m_sim->reset();
    m_onHub = false;
    if (unexpected.isEmpty())
        return true;
    const QString message = QStringLiteral("the server wrote lines no test expected:\n") + unexpected.join(QLatin1Char('\n'));
    // qFail() records the failure but does not leave the test function, hence the return value.
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    return false;
}

bool SystemBench::reconnectClient()
{
    if (m_client != nullptr)
        m_client->disconnectFromServer();
    m_client = std::make_unique<TestClient>();
    return m_client->connectToServer();
}

int SystemBench::others() const
{
    // Existence counts, not connection: once harness() has been called, its device is reckoned
    // with, so call connectHarness() before the next startServer().
    return m_harness != nullptr ? 1 : 0;
}

bool SystemBench::waitForServerGone()
{
    return QTest::qWaitFor([this] { return m_sim->connections() == others(); }, 5000);
}

BusHarness& SystemBench::harness()
{
    if (m_harness == nullptr)
        m_harness = std::make_unique<BusHarness>();
    return *m_harness;
}

bool SystemBench::connectHarness()
{
    return harness().connectDevice(*m_sim);
}

std::unique_ptr<Report> SystemBench::run(const Task& task, int timeout)
{
    m_client->send(task);
    std::unique_ptr<Report> report = m_client->waitForReport(timeout);
    catchUp();
    // An unexpected refusal or failure says why in the test's output.
    if (const auto* error = reportIf<ErrorReport>(report))
        qWarning("%s", qPrintable(error->errorString()));
    else if (report == nullptr)
        qWarning("no report within %d ms", timeout);
    return report;
}

std::unique_ptr<Report> SystemBench::answer(const Task& task, int timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        m_client->send(task);
        std::unique_ptr<Report> report = m_client->waitForReport(int(qMax<qint64>(deadline.remainingTime(), 1)));
        catchUp();
        const auto* error = reportIf<ErrorReport>(report);
        if (error == nullptr || !error->errorString().contains(DuringRecovery) || deadline.hasExpired())
            return report;
        // The recovery's next step is at least one reply window away.
        QTest::qWait(10);
    }
}

void SystemBench::catchUp()
{
    if (m_onHub)
        m_sim->sync();
}

QString SystemBench::error(const Task& task, int timeout)
{
    const std::unique_ptr<Report> report = answer(task, timeout);
    const auto* error = reportAs<ErrorReport>(report);
    return error != nullptr ? error->errorString() : QString();
}

bool SystemBench::initialize(quint8 locale)
{
    const std::unique_ptr<Report> initialized = answer(InitializeTask(1, locale, false, {}));
    m_sim->clear();
    if (const auto* error = reportIf<ErrorReport>(initialized))
        qWarning("initialisation failed: %s", qPrintable(error->errorString()));
    return initialized != nullptr && initialized->code() == InitializeCode;
}

QString SystemBench::whyNot(const std::unique_ptr<Report>& report)
{
    const auto* error = reportIf<ErrorReport>(report);
    return error != nullptr ? error->errorString() : QStringLiteral("no answer");
}

bool SystemBench::waitForRecovery(int timeout)
{
    return QTest::qWaitFor([&] { return BusLog::frames(m_sim->received()).contains(RecoveryStop); }, timeout);
}

bool SystemBench::takesTasks()
{
    // A command the instrument has no operation for sends nothing, whatever the tool board marker says.
    const CommandTask probe(9, QByteArrayLiteral("noSuchCommand"), QByteArray(), 0);
    m_client->send(probe);
    // The next report is taken as the probe's answer, so no other task may still be waiting for
    // its own.
    const std::unique_ptr<Report> report = m_client->waitForReport();
    return report != nullptr && report->code() == probe.code();
}

bool SystemBench::waitForRecoveryEnd(int timeout)
{
    return QTest::qWaitFor([this] { return takesTasks(); }, timeout);
}
