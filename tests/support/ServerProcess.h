#pragma once
// The real serverside binary as a child process, for tests that speak to it over its sockets.
// Its standard error is collected line by line: tests assert the lines they expect, and every other line
// is unexpected (see unexpectedLines()).

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

class ServerProcess
{
public:
    // The binary comes from SERVERSIDE_BINARY; the working directory is a fresh temporary folder.
    explicit ServerProcess(const QProcessEnvironment& extra = QProcessEnvironment());
    ~ServerProcess();

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the process and waits until both its ports listen, without connecting to either.
    bool start();
    void stop();

    // Lines of standard error so far.
    QStringList errorLines();
    // Waits until a line of standard error equals the text (or the time is over); such lines are expected.
    bool waitForErrorLine(const QString& line, int timeout = 5000);
    // Counts the lines equal to the text; such lines are expected.
    int countErrorLines(const QString& line);
    // Lines that match are expected, whenever they come.
    void expectErrorLines(const QRegularExpression& pattern);
    // The lines of standard error that no test asked for, in order.
    QStringList unexpectedLines();

    QString workingDirectory() const { return m_directory.path(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    // The process's resident memory in kB, from /proc; -1 when it cannot be read.
    qint64 residentKilobytes() const;

private:
    void readErrors();

    QTemporaryDir m_directory;
    QProcess m_process;
    QByteArray m_partialLine;
    QStringList m_errorLines;
    QStringList m_expectedLines;
    QList<QRegularExpression> m_expectedPatterns;
};
