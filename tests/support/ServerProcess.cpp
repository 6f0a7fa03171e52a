/*
 * Starts a child process, judges it ready by the kernel's socket tables, and sorts what it writes
 * to standard error into lines. Bytes are read on the ready-read signal or on demand, and wait in
 * a buffer until their line is complete. Expectations are kept apart from the lines and matched
 * when unexpectedLines() runs, so they may be registered before or after a line comes. Called
 * after stop(), it also sees the output of the shutdown.
 */
#include "ServerProcess.h"

#include "server/ServerSide.h"

#include <QFile>
#include <QTest>

namespace {

// Whether a socket of this network namespace listens on the port, as the kernel lists it: asking
// /proc instead of connecting leaves the server's accept queues alone (the beacon takes one client
// at a time, and the task server's first client opens the CAN device).
bool listening(quint16 port)
{
    // The tables print ports as four upper-case hex digits, so port 80 is looked for as ":0050".
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // Rows are indented and padded, so simplified() is what keeps the field numbers fixed.
            const QList<QByteArray> fields = line.simplified().split(' ');
            // sl local_address rem_address st ...; 0A is LISTEN.
            if (fields.size() > 3 && fields[1].endsWith(local) && fields[3] == "0A")
                return true;
        }
    }
    return false;
}

} // namespace

ServerProcess::ServerProcess(const QProcessEnvironment& extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Variables in extra replace inherited ones of the same name.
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
    // Both ports listen before the event loop starts.
    return QTest::qWaitFor(
               [this] {
                   // A process that dies ends the wait early; the check after it turns that into a
                   // failure.
                   return !running()
                          || (listening(ServerSide::Property::Port) && listening(ServerSide::Info::Port));
               },
               10000)
           && running();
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
    // A read of "ab\ncd" yields the line "ab" and keeps "cd" for the next; decoding whole lines
    // also keeps a multi-byte character from being split.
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
    // Registered before the wait, so the line counts as expected even when the time runs out.
    m_expectedLines.append(line);
    return QTest::qWaitFor([&] { return errorLines().contains(line); }, timeout);
}

int ServerProcess::countErrorLines(const QString& line)
{
    m_expectedLines.append(line);
    return errorLines().count(line);
}

void ServerProcess::expectErrorLines(const QRegularExpression& pattern)
{
    m_expectedPatterns.append(pattern);
}

QStringList ServerProcess::unexpectedLines()
{
    QStringList result;
    // One registered text covers every repetition of its line.
    for (const QString& line : errorLines()) {
        bool expected = m_expectedLines.contains(line);
        for (auto pattern = m_expectedPatterns.cbegin(); !expected && pattern != m_expectedPatterns.cend(); ++pattern)
            expected = pattern->match(line).hasMatch();
        if (!expected)
            result.append(line);
    }
    // A line cut off by the end of the process counts too.
    if (!m_partialLine.isEmpty())
        result.append(QString::fromUtf8(m_partialLine));
    return result;
}

qint64 ServerProcess::residentKilobytes() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A row such as "VmRSS: 5120 kB" gives 5120: the label's six characters go, then the unit.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
