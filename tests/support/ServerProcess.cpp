#include "ServerProcess.h"

#include "server/ServerSide.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>

ServerProcess::ServerProcess(const QProcessEnvironment& extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_directory.path());
    m_process.setProgram(qEnvironmentVariable("SERVERSIDE_BINARY"));
    m_process.setReadChannel(QProcess::StandardError);
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readErrors(); });
}

ServerProcess::~ServerProcess()
{
    stop();
}

bool ServerProcess::start()
{
    if (m_process.program().isEmpty()) {
        qWarning("SERVERSIDE_BINARY is not set");
        return false;
    }
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return false;
    // Both ports listen before the event loop starts; the beacon's is probed, so that the task server sees
    // no client before the test's own (its first client creates the dispatcher).
    const QDeadlineTimer deadline(10000);
    for (;;) {
        if (!running() || deadline.hasExpired())
            return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, ServerSide::Info::Port);
        if (probe.waitForConnected(200)) {
            probe.disconnectFromHost();
            break;
        }
        QTest::qWait(20);
    }
    // Let the beacon see the probe's close and listen again.
    QTest::qWait(50);
    return true;
}

void ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    readErrors();
}

void ServerProcess::readErrors()
{
    m_partialLine.append(m_process.readAllStandardError());
    int end;
    while ((end = m_partialLine.indexOf('\n')) >= 0) {
        m_errorLines.append(QString::fromUtf8(m_partialLine.left(end)));
        m_partialLine.remove(0, end + 1);
    }
}

QStringList ServerProcess::errorLines()
{
    readErrors();
    return m_errorLines;
}

bool ServerProcess::waitForErrorLine(const QString& line, int timeout)
{
    return QTest::qWaitFor([&] { return errorLines().contains(line); }, timeout);
}

int ServerProcess::countErrorLines(const QString& line)
{
    return errorLines().count(line);
}
