#pragma once
// The identification beacon on port 22539: serves one client at a time with the same record every 500 ms,
// so that a client recognises the instrument before it sends tasks. Main thread only.

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class QTimer;

class Info : public QObject
{
    Q_OBJECT

public:
    // What the beacon reads of its client at a time: it ignores every byte, and keeps none beyond this.
    static constexpr int ReadBufferSize = 4096;
    // Unsent bytes beyond which no further record is queued for a client that does not read.
    static constexpr int MaxUnsentBytes = 4096;

    Info(const QString& name, QObject* parent = nullptr);

private slots:
    void on_newConnection();
    void on_timeout() const;
    void on_readyRead();
    void on_error(QAbstractSocket::SocketError socketError);

private:
    void listen();

    QByteArray m_data;
    QTcpServer* m_tcpServer = nullptr;
    QTcpSocket* m_tcpSocket = nullptr;
    QTimer* m_timer = nullptr;
};
