#pragma once
// The virtual CAN hub on 127.0.0.1:35468, owned by the simulator: accepts Qt "virtualcan" devices and the
// test plug-in, forwards their frames to each other and sends what the simulated modules answer. It may
// also play the modules on a CAN device of any Qt plug-in, such as "socketcan" on a Linux interface, which
// then hears and gets the same as a hub client of Qt's plug-in.
// Lives on the simulator thread; other threads reach it only through queued or blocking queued calls.

#include "SimOutput.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class QCanBusDevice;
class QTcpServer;
class QTcpSocket;
class QTimer;
class SimInstrument;

class SimHub : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 Port = 35468;
    // The client number of the frames that come from the device.
    static constexpr int DeviceClient = 0;

    explicit SimHub(SimInstrument* instrument);

    // Simulator thread only.
    bool listen();
    // Opens the device beside the hub; false, with the reason in error, when the plug-in cannot.
    bool openDevice(const QString& plugin, const QString& interface, QString& error);
    void shutdown();
    void send(const SimOutput& output);
    // Takes every byte that has reached the clients' sockets now, without waiting for the event loop.
    void drain();
    void setVerbose(bool verbose) { m_verbose = verbose; }
    // Arms the sample timer for the next sample due, if any.
    void scheduleSamples();

private:
    struct Client;

    void on_newConnection();
    void on_readyRead(Client* client);
    void on_disconnected(Client* client);
    void on_sampleTimer();
    void on_framesReceived();
    // The text is the frame as the line writes it, for the verbose print only.
    void receive(const QCanBusFrame& frame, int client, const QByteArray& text);
    void readLine(Client* client, const QByteArray& line);
    void deliver(const SimOutput& output);
    void write(Client* client, const QByteArray& line);
    void print(const char* direction, int client, const QByteArray& text, const char* name = "") const;

    SimInstrument* m_instrument;
    QTcpServer* m_server = nullptr;
    QTimer* m_sampleTimer = nullptr; // precise: the samples keep their period to the millisecond
    QList<Client*> m_clients;
    QCanBusDevice* m_device = nullptr;
    int m_nextNumber = 1;
    bool m_verbose = false;
};
