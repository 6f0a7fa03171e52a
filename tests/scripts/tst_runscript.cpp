// ./run.sh on a machine without can0: the simulator and the server it starts answer a client, and however
// the script ends (a signal to it alone, the server or the simulator dying) it leaves no process and no
// port behind and exits with the server's status.

#include "TestClient.h"

#include "records/CommandReport.h"
#include "records/CommandTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

// The task server, the beacon and the simulator's virtual CAN hub.
const QList<quint16> Ports{19818, 22539, 35468};

// The processes of a session, each with its command name.
QHash<qint64, QString> sessionMembers(qint64 session)
{
    QHash<qint64, QString> members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp session ...; comm may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open > 0 && fields.size() > 3 && fields.at(3).toLongLong() == session)
            members.insert(pid, QString::fromUtf8(line.mid(open + 1, close - open - 1)));
    }
    return members;
}

qint64 memberRunning(qint64 session, const QString& program)
{
    const QHash<qint64, QString> members = sessionMembers(session);
    return members.key(program, 0);
}

bool portFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, port);
}

} // namespace

class RunScriptTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void endings_data();
    void endings();

private:
    qint64 m_session = 0;
};

void RunScriptTest::initTestCase()
{
    // The script binds the fixed ports: it runs only where it has a loopback of its own.
    if (qEnvironmentVariable("SERVERSIDE_PRIVATE_NAMESPACES") != QLatin1String("ON"))
        QSKIP("needs a private network namespace (run as root)");
    // sysfs shows the host's interfaces even inside the namespace.
    if (QFileInfo::exists(QStringLiteral("/sys/class/net/can0")))
        QSKIP("this machine has can0: run.sh would start the server on the instrument's bus");
}

void RunScriptTest::cleanup()
{
    // A failed row must not leave its orphans on the machine.
    if (m_session == 0)
        return;
    const QList<qint64> left = sessionMembers(m_session).keys();
    for (const qint64 pid : left)
        ::kill(pid_t(pid), SIGKILL);
    if (!QTest::qWaitFor([this] { return sessionMembers(m_session).isEmpty(); }, 5000))
        qWarning("processes of the script outlived SIGKILL");
    m_session = 0;
}

void RunScriptTest::endings_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");

    // The server's status as the shell reports it: 143 after the script's SIGTERM, 137 after a SIGKILL.
    QTest::newRow("SIGTERM to the script") << QStringLiteral("run.sh") << SIGTERM << 143;
    QTest::newRow("SIGINT to the script") << QStringLiteral("run.sh") << SIGINT << 143;
    QTest::newRow("SIGHUP to the script") << QStringLiteral("run.sh") << SIGHUP << 143;
    QTest::newRow("server killed") << QStringLiteral("serverside") << SIGKILL << 137;
    QTest::newRow("simulator killed") << QStringLiteral("modulesim") << SIGKILL << 143;
}

void RunScriptTest::endings()
{
    QFETCH(QString, target);
    QFETCH(int, signal);
    QFETCH(int, status);

    for (const quint16 port : Ports)
        QVERIFY2(portFree(port), qPrintable(QStringLiteral("port %1 taken before the script runs").arg(port)));

    // A session of its own, so that every process the script starts can be found, orphaned or not. setsid
    // does not fork here (a child of ours leads no group), so the script keeps the pid we signal.
    QTemporaryDir directory;
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SERVERSIDE_PREBUILT"), QStringLiteral(BUILD_TREE));
    script.setProcessEnvironment(environment);
    script.setWorkingDirectory(directory.path());
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("setsid"), {QStringLiteral(RUN_SCRIPT)});
    QVERIFY(script.waitForStarted(5000));
    const qint64 session = script.processId();
    m_session = session;

    qint64 server = 0;
    qint64 simulator = 0;
    // Up when the beacon answers. The task server is not probed: its first client opens the bus.
    const bool up = QTest::qWaitFor(
        [&] {
            server = memberRunning(session, QStringLiteral("serverside"));
            simulator = memberRunning(session, QStringLiteral("modulesim"));
            if (server == 0 || simulator == 0)
                return false;
            QTcpSocket beacon;
            beacon.connectToHost(QHostAddress::LocalHost, 22539);
            return beacon.waitForConnected(200);
        },
        20000);
    QVERIFY2(up, "the server and the simulator did not come up");
    QCOMPARE(sessionMembers(session).value(session), QStringLiteral("bash"));
    for (const quint16 port : Ports)
        QVERIFY2(!portFree(port), qPrintable(QStringLiteral("port %1 not held while running").arg(port)));
    QTest::qWait(50);

    {
        TestClient client;
        QVERIFY(client.connectToServer());
        client.send(CommandTask(1, "info", QByteArray::fromHex("0002"), 0));
        const std::unique_ptr<Report> report = client.waitForReport(5000);
        const auto* answer = reportAs<CommandReport>(report);
        QVERIFY(answer != nullptr);
        // The simulated switch's firmware 0x0100.
        QCOMPARE(answer->result(), QStringLiteral("256"));
    }

    const QHash<QString, qint64> pids{{QStringLiteral("run.sh"), session},
                                      {QStringLiteral("serverside"), server},
                                      {QStringLiteral("modulesim"), simulator}};
    const qint64 victim = pids.value(target);
    QCOMPARE(::kill(pid_t(victim), signal), 0);
    QVERIFY2(script.waitForFinished(10000), "the script did not end");
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QCOMPARE(script.exitCode(), status);

    // No grace period: the script has waited for what it started.
    const QHash<qint64, QString> left = sessionMembers(session);
    QStringList names;
    for (auto member = left.cbegin(); member != left.cend(); ++member)
        names.append(QStringLiteral("%1 %2").arg(member.key()).arg(member.value()));
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left running: %1").arg(names.join(QStringLiteral(", ")))));
    for (const quint16 port : Ports)
        QVERIFY2(portFree(port), qPrintable(QStringLiteral("port %1 still taken").arg(port)));
}

QTEST_GUILESS_MAIN(RunScriptTest)
#include "tst_runscript.moc"
