#pragma once
// A client of the task server built from the project's own record classes: frames and sends tasks or raw
// bytes, and cuts, checks and decodes the report records that come back.

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QTcpSocket>

#include <memory>

class Report;
class Task;

class TestClient
{
public:
    TestClient();

    bool connectToServer(int timeout = 3000);
    void disconnectFromServer();

    // The record of a payload: payload, its SHA-256 digest and the delimiter, each as a byte array.
    static QByteArray record(const QByteArray& payload);
    // The payload of a code and a body.
    static QByteArray payload(quint8 code, const QByteArray& body);
    static QByteArray record(const Task& task);

    void send(const Task& task);
    void sendRaw(const QByteArray& bytes);

    // The next report, or null when none arrives in time. A record that fails its digest or names no
    // report class fails the test that asked for it.
    std::unique_ptr<Report> waitForReport(int timeout = 3000);
    // Waits the whole time and tells whether no byte arrived.
    bool receivesNothing(int milliseconds);

    QTcpSocket& socket() { return m_socket; }

private:
    std::unique_ptr<Report> takeReport();

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// What a report is, for a test's output: "no report", an error report with its text, or the code and
// identifier of another report.
QString describeReport(const Report* report);

// Downcasts a decoded report. When its class differs, the output tells what came instead, so that the
// check that then fails shows its cause.
template <typename T>
const T* reportAs(const std::unique_ptr<Report>& report)
{
    const auto* wanted = dynamic_cast<const T*>(report.get());
    if (wanted == nullptr)
        qWarning().noquote() << "not the report asked for:" << describeReport(report.get());
    return wanted;
}

// The same cast without a word, for a test that branches on the class.
template <typename T>
const T* reportIf(const std::unique_ptr<Report>& report)
{
    return dynamic_cast<const T*>(report.get());
}
