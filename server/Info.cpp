#include "server/Info.h"

#include "records/Customize.h"
#include "server/ServerSide.h"

#include <QDataStream>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Fixed numbers the client program checks in the identification record.
constexpr quint16 FirstNumber = 9;
constexpr quint16 SecondNumber = 4;
} // namespace

Info::Info(const QString& name, QObject* parent)
    : QObject(parent)
{
    QDataStream stream(&m_data, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    stream << name << FirstNumber << SecondNumber << QHostInfo::localHostName() << ServerSide::Info::Delimiter;

    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(ServerSide::Info::Interval);
    connect(m_timer, &QTimer::timeout, this, &Info::on_timeout);

    m_tcpServer = new QTcpServer(this);
    m_tcpServer->setMaxPendingConnections(ServerSide::Info::MaxPendingConnections);
    connect(m_tcpServer, &QTcpServer::newConnection, this, &Info::on_newConnection);
    listen();
}

void Info::listen()
{
    m_tcpServer->listen(QHostAddress::Any, ServerSide::Info::Port);
}

void Info::on_newConnection()
{
    m_tcpSocket = m_tcpServer->nextPendingConnection();
    if (m_tcpSocket == nullptr)
        return;
    m_tcpServer->close();
    m_tcpSocket->setReadBufferSize(ReadBufferSize);
    connect(m_tcpSocket, &QTcpSocket::readyRead, this, &Info::on_readyRead);
    connect(m_tcpSocket, &QAbstractSocket::errorOccurred, this,
            &Info::on_error);
    m_timer->start();
}

void Info::on_timeout() const
{
    // A client that reads nothing is not queued for: it gets the records again once it reads.
    if (m_tcpSocket != nullptr && m_tcpSocket->bytesToWrite() <= MaxUnsentBytes)
        m_tcpSocket->write(m_data);
}

void Info::on_readyRead()
{
    // The client has nothing to say to the beacon: whatever it sends goes as it arrives.
    if (m_tcpSocket != nullptr)
        m_tcpSocket->readAll();
}

void Info::on_error(QAbstractSocket::SocketError)
{
    m_timer->stop();
    if (m_tcpSocket != nullptr) {
        // Cut the signals first, so that disconnecting cannot call this slot again; deletion is
        // deferred because the socket is the sender.
        disconnect(m_tcpSocket, nullptr, nullptr, nullptr);
        m_tcpSocket->disconnectFromHost();
        m_tcpSocket->deleteLater();
        m_tcpSocket = nullptr;
    }
    listen();
}
