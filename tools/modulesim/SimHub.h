#pragma once
// The virtual CAN hub on 127.0.0.1:35468, owned by the simulator: accepts Qt "virtualcan" devices and the
// test plug-in, forwards their frames to each other and sends what the simulated modules answer.
// Lives on the simulator thread; other threads reach it only through queued or blocking queued calls.

#include "SimOutput.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class QTimer;
class SimInstrument;

class SimHub : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 Port = 35468;

    explicit SimHub(SimInstrument* instrument);

    // Simulator thread only.
    bool listen();
    void shutdown();
    void send(const SimOutput& output);
    void setVerbose(bool verbose) { m_verbose = verbose; }
    // Arms the sample timer for the next sample due, if any.
    void scheduleSamples();

private:
    struct Client;

    void on_newConnection();
    void on_readyRead(Client* client);
    void on_disconnected(Client* client);
    void on_sampleTimer();
    void readLine(Client* client, const QByteArray& line);
    void deliver(const SimOutput& output);
    void write(Client* client, const QByteArray& line);
    void print(const char* direction, int client, const QByteArray& text, const char* name = "") const;

    SimInstrument* m_instrument;
    QTcpServer* m_server = nullptr;
    QTimer* m_sampleTimer = nullptr; // precise: the samples keep their period to the millisecond
    QList<Client*> m_clients;
    int m_nextNumber = 1;
    bool m_verbose = false;
};
