#include "SimHub.h"

#include "SimCodes.h"
#include "SimInstrument.h"
#include "VirtualCanLine.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cmath>
#include <cstdio>

namespace {

// Linux clears quick-ack mode after a while; without it our ACKs wait ~40 ms and Nagle on the peer
// holds its next frame for as long.
void quickAck(QTcpSocket* socket)
{
    const int on = 1;
    ::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

} // namespace

// A child of its socket and the context of its connections, so that neither outlives the other and no
// queued call reaches a client that is gone.
struct SimHub::Client : QObject
{
    explicit Client(QTcpSocket* socket)
        : QObject(socket)
        , socket(socket)
    {
    }

    QTcpSocket* socket;
    int number = 0;
    QByteArray buffer;
    QByteArray bus;          // empty until the client has sent its connect line
    bool testDevice = false; // speaks the extra lines of the test plug-in
};

SimHub::SimHub(SimInstrument* instrument)
    : m_instrument(instrument)
{
}

bool SimHub::listen()
{
    if (m_sampleTimer == nullptr) {
        m_sampleTimer = new QTimer(this);
        m_sampleTimer->setSingleShot(true);
        m_sampleTimer->setTimerType(Qt::PreciseTimer);
        connect(m_sampleTimer, &QTimer::timeout, this, &SimHub::on_sampleTimer);
    }
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &SimHub::on_newConnection);
    return m_server->listen(QHostAddress::LocalHost, Port);
}

bool SimHub::openDevice(const QString& plugin, const QString& interface, QString& error)
{
    m_device = QCanBus::instance()->createDevice(plugin, interface, &error);
    if (m_device == nullptr)
        return false;
    m_device->setParent(this);
    connect(m_device, &QCanBusDevice::framesReceived, this, &SimHub::on_framesReceived);
    connect(m_device, &QCanBusDevice::errorOccurred, this, [this](QCanBusDevice::CanBusError) {
        if (m_verbose)
            print("--", DeviceClient, "error:" + m_device->errorString().toUtf8());
    });
    if (m_device->connectDevice())
        return true;
    error = m_device->errorString();
    delete m_device;
    m_device = nullptr;
    return false;
}

void SimHub::shutdown()
{
    if (m_device != nullptr)
        m_device->disconnectDevice();
    m_device = nullptr;
    // The server with its sockets and clients, and pending delayed sends, are children: deleted here, on
    // their own thread.
    m_clients.clear();
    const QObjectList owned = children();
    qDeleteAll(owned);
    m_server = nullptr;
    m_sampleTimer = nullptr;
}

void SimHub::on_newConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        quickAck(socket);
        auto* client = new Client(socket);
        client->number = m_nextNumber++;
        m_clients.append(client);
        connect(socket, &QTcpSocket::readyRead, client, [this, client] { on_readyRead(client); });
        // Queued: a write may drop the connection while a delivery walks the client list.
        connect(socket, &QTcpSocket::disconnected, client, [this, client] { on_disconnected(client); },
                Qt::QueuedConnection);
    }
}

void SimHub::drain()
{
    // A buffered socket reads from the system only when told; waitForReadyRead(0) does, and emits readyRead.
    // A client that leaves meanwhile is removed by a queued call, after this walk.
    const QList<Client*> clients = m_clients;
    for (Client* client : clients)
        client->socket->waitForReadyRead(0);
}

void SimHub::on_readyRead(Client* client)
{
    client->buffer += client->socket->readAll();
    quickAck(client->socket);
    int end;
    while ((end = client->buffer.indexOf('\n')) >= 0) {
        const QByteArray line = client->buffer.left(end);
        client->buffer.remove(0, end + 1);
        readLine(client, line);
    }
}

void SimHub::on_disconnected(Client* client)
{
    if (!client->bus.isEmpty())
        m_instrument->connection(-1);
    if (m_verbose)
        print("--", client->number, "disconnected");
    m_clients.removeOne(client);
    client->socket->disconnect(client);
    client->socket->deleteLater();
}

void SimHub::readLine(Client* client, const QByteArray& line)
{
    const int colon = line.indexOf(':');
    if (colon < 0)
        return;
    const QByteArray head = line.left(colon);
    const QByteArray rest = line.mid(colon + 1);
    if (head == "connect") {
        if (client->bus.isEmpty())
            m_instrument->connection(+1);
        client->bus = rest;
        if (m_verbose)
            print("--", client->number, "connect:" + rest);
        return;
    }
    if (head == "hello") {
        client->testDevice = rest == "testcan";
        return;
    }
    if (client->bus.isEmpty() || head != client->bus)
        return;

    QCanBusFrame frame;
    if (!VirtualCanLine::parseFrame(rest, frame))
        return;
    // As the hub does: the other clients of the same bus get the frame as it came.
    for (Client* other : qAsConst(m_clients)) {
        if (other != client && other->bus == client->bus && (other->testDevice || VirtualCanLine::plain(frame)))
            write(other, rest);
    }
    receive(frame, client->number, rest);
}

void SimHub::on_framesReceived()
{
    // A real bus brings error frames and whatever else its other nodes send: the modules hear data frames.
    for (const QCanBusFrame& frame : m_device->readAllFrames()) {
        if (VirtualCanLine::plain(frame))
            receive(frame, DeviceClient, m_verbose ? VirtualCanLine::frame(frame) : QByteArray());
    }
}

void SimHub::receive(const QCanBusFrame& frame, int client, const QByteArray& text)
{
    const double time = m_instrument->now();
    if (m_verbose) {
        const SimCodes::Exchange* exchange =
            frame.payload().isEmpty() ? nullptr : SimCodes::exchange(quint8(frame.payload().at(0)));
        print("rx", client, text, exchange != nullptr ? exchange->name : "?");
    }
    const QList<SimOutput> outputs = m_instrument->receive(frame, client, time);
    for (const SimOutput& output : outputs)
        send(output);
    scheduleSamples();
}

void SimHub::scheduleSamples()
{
    if (m_sampleTimer == nullptr)
        return;
    const double due = m_instrument->nextSampleTime();
    if (due < 0) {
        m_sampleTimer->stop();
        return;
    }
    // Rounded up: a sample is never early by more than the slack of on_sampleTimer.
    m_sampleTimer->start(int(std::ceil(qMax(0.0, due - m_instrument->now()))));
}

void SimHub::on_sampleTimer()
{
    // The timer counts whole milliseconds; a sample due within this much goes now.
    constexpr double Slack = 0.5;
    SimInstrument::SampleSource source;
    SimSetup setup;
    const QList<SimInstrument::Sample> samples = m_instrument->takeSamples(m_instrument->now() + Slack, source, setup);
    SimOutput output;
    for (const SimInstrument::Sample& sample : samples) {
        // Outside the simulator's lock, so that a model may ask it anything.
        const qint32 raw = sample.fromSource ? source(sample.receiver, sample.index, setup) : sample.value;
        output.frames.append(QCanBusFrame(SimCodes::frameId(0, sample.receiver), SimCodes::sample(raw)));
    }
    if (!output.frames.isEmpty())
        deliver(output);
    scheduleSamples();
}

void SimHub::send(const SimOutput& output)
{
    if (output.delay <= 0) {
        deliver(output);
        return;
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timer, output] {
        timer->deleteLater();
        deliver(output);
    });
    timer->start(output.delay);
}

void SimHub::deliver(const SimOutput& output)
{
    if (m_verbose) {
        if (output.kind == SimOutput::Kind::DeviceError)
            print("tx", 0, "error:" + output.errorText.toUtf8());
        for (const QCanBusFrame& frame : output.frames) {
            const QByteArray payload = frame.payload();
            print("tx", 0, VirtualCanLine::frame(frame),
                  payload.isEmpty() ? "?" : SimCodes::messageName(quint8(payload.at(0))));
        }
    }
    // Written back to back, the frames of a batch reach a socketcan reader together as the kernel queues
    // them; a device error has no form on a real bus.
    if (m_device != nullptr && output.kind != SimOutput::Kind::DeviceError) {
        for (const QCanBusFrame& frame : output.frames) {
            if (VirtualCanLine::plain(frame))
                m_device->writeFrame(frame);
        }
    }
    for (Client* client : qAsConst(m_clients)) {
        if (client->bus.isEmpty() || client->socket->state() != QAbstractSocket::ConnectedState)
            continue;
        if (output.kind == SimOutput::Kind::DeviceError) {
            if (client->testDevice)
                write(client, "error:" + QByteArray::number(int(output.error)) + ':'
                                  + output.errorText.toUtf8().toPercentEncoding());
            continue;
        }
        if (output.kind == SimOutput::Kind::Batch && client->testDevice) {
            QByteArrayList items;
            for (const QCanBusFrame& frame : output.frames)
                items << VirtualCanLine::frame(frame);
            write(client, "batch:" + items.join(';'));
            continue;
        }
        for (const QCanBusFrame& frame : output.frames) {
            // Qt's own plug-in cannot carry the other frame types, and may trip over them.
            if (client->testDevice || VirtualCanLine::plain(frame))
                write(client, VirtualCanLine::frame(frame));
        }
    }
}

void SimHub::write(Client* client, const QByteArray& line)
{
    client->socket->write(line + '\n');
    client->socket->flush();
}

// Client 0 stands for every client.
void SimHub::print(const char* direction, int client, const QByteArray& text, const char* name) const
{
    std::printf("%10.3f %s #%d %s %s\n", m_instrument->now(), direction, client, text.constData(), name);
    std::fflush(stdout);
}
