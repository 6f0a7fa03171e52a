#include "server/Server.h"

#include "records/Report.h"
#include "records/Task.h"
#include "records/Tasks.h"
#include "server/Core.h"
#include "server/Framing.h"
#include "server/ServerSide.h"

#include <QTcpServer>
#include <QTcpSocket>

Server::Server(QObject* parent)
    : QObject(parent)
    , m_tcpServer(new QTcpServer(this))
{
    m_tcpServer->setMaxPendingConnections(ServerSide::Property::MaxPendingConnections);
    connect(m_tcpServer, &QTcpServer::newConnection, this, &Server::on_newConnection);
    m_tcpServer->listen(QHostAddress::Any, ServerSide::Property::Port);
}

void Server::on_newConnection()
{
    closeConnection();
    m_tcpSocket = m_tcpServer->nextPendingConnection();
    if (m_tcpSocket == nullptr)
        return;
    if (m_core == nullptr) {
        m_core = new Core(this);
        connect(m_core, &Core::s_report, this, &Server::on_report);
    }
    m_tcpSocket->setReadBufferSize(ReadBufferSize);
    connect(m_tcpSocket, &QTcpSocket::readyRead, this, &Server::on_readyRead);
    connect(m_tcpSocket, &QTcpSocket::bytesWritten, this, &Server::on_bytesWritten);
    connect(m_tcpSocket, &QAbstractSocket::errorOccurred, this,
            &Server::on_error);
}

void Server::closeConnection()
{
    if (m_tcpSocket == nullptr)
        return;
    disconnect(m_tcpSocket, nullptr, nullptr, nullptr);
    m_tcpSocket->disconnectFromHost();
    m_tcpSocket->deleteLater();
    m_tcpSocket = nullptr;
    m_buffer.clear();
    m_start = 0;
    m_from = 0;
}

void Server::on_error(QAbstractSocket::SocketError)
{
    closeConnection();
}

bool Server::heldBack() const
{
    return m_tcpSocket->bytesToWrite() > MaxUnsentReports;
}

void Server::on_bytesWritten()
{
    if (m_tcpSocket != nullptr && !heldBack())
        on_readyRead();
}

void Server::on_readyRead()
{
    const QByteArray& delimiter = ServerSide::Property::Delimiter;
    // Records are taken one by one, and input read, only while the client is not held back; what is left
    // waits for the next read or for the reports to drain.
    while (m_tcpSocket != nullptr && !heldBack()) {
        const int position = m_buffer.indexOf(delimiter, m_from);
        if (position >= 0) {
            const QByteArray record = m_buffer.mid(m_start, position - m_start);
            m_start = position + delimiter.size();
            m_from = m_start;
            handleRecord(record);
            continue;
        }
        m_buffer.remove(0, m_start);
        m_start = 0;
        if (m_buffer.size() > MaxBufferSize) {
            // Keep the tail that may hold the beginning of a delimiter, so a record that ends right after the
            // cut is still recognised as its end.
            qWarning().noquote() << QStringLiteral("Server::on_readyRead, m_buffer.size() == %1, m_buffer.size() > %2")
                                        .arg(m_buffer.size())
                                        .arg(MaxBufferSize);
            m_buffer.remove(0, m_buffer.size() - (delimiter.size() - 1));
        }
        // The bytes held hold no delimiter: search only where a new one can be.
        m_from = qMax(0, m_buffer.size() - (delimiter.size() - 1));
        if (m_tcpSocket->bytesAvailable() == 0)
            break;
        m_buffer.append(m_tcpSocket->readAll());
    }
}

void Server::handleRecord(const QByteArray& record)
{
    QByteArray payload;
    if (!Framing::open(record, payload)) {
        qWarning().noquote() << "Server::on_readyRead, hash != QCryptographicHash::hash(payload, QCryptographicHash::Sha256)";
        return;
    }

    quint8 taskCode = 0;
    QByteArray body;
    Framing::decode(payload, taskCode, body);
    const std::unique_ptr<Task> task = Tasks::create(taskCode);
    if (task == nullptr) {
        qWarning().noquote() << QStringLiteral("Server::on_readyRead, taskCode == %1").arg(taskCode);
        return;
    }
    task->fromByteArray(body);
    m_core->performTask(task.get());
}

void Server::on_report(const Report* report)
{
    if (m_tcpSocket == nullptr)
        return;

    m_tcpSocket->write(Framing::record(Framing::payload(report->code(), report->toByteArray())));
}
