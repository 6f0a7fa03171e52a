#pragma once
// The task server on port 19818: one client at a time, cuts its bytes into records, checks their digest,
// decodes each task and hands it to the dispatcher; encodes and sends every report. Main thread only.

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>

class Core;
class Report;
class QTcpServer;
class QTcpSocket;

class Server : public QObject
{
    Q_OBJECT

public:
    // Bytes kept without a delimiter before they are discarded: far above the largest legitimate record
    // (a laboratory or resistivity task is a few kilobytes), far below what the board's memory can hold.
    static constexpr int MaxBufferSize = 16 * 1024 * 1024;
    // Reports not yet written to the client beyond which its input is no longer taken, so that a client
    // that does not read is held back by TCP itself instead of being buffered for; well above one report.
    static constexpr qint64 MaxUnsentReports = 4 * 1024 * 1024;
    // What the socket reads ahead of the records taken: while the client is held back, the rest stays
    // with the kernel.
    static constexpr qint64 ReadBufferSize = 64 * 1024;

    explicit Server(QObject* parent = nullptr);

public slots:
    // Called directly by Core; the report belongs to the caller and lives only during the call.
    void on_report(const Report* report);

private slots:
    void on_newConnection();
    void on_readyRead();
    void on_bytesWritten();
    void on_error(QAbstractSocket::SocketError socketError);

private:
    void closeConnection();
    void handleRecord(const QByteArray& record);
    bool heldBack() const;

    Core* m_core = nullptr;
    QTcpServer* m_tcpServer = nullptr;
    QTcpSocket* m_tcpSocket = nullptr;
    QByteArray m_buffer;
    // The first byte of m_buffer not yet handled, and the first where a delimiter may still begin.
    int m_start = 0;
    int m_from = 0;
};
