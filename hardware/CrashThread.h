#pragma once
// The recovery sequence after a failure: transmitter off and discharged, switches reset, receivers stopped,
// and the supply of a hub reset where its modules do not answer. Runs on its own thread; state() is read
// by the main thread.

#include "hardware/Thread.h"

#include <QMutex>

class CrashThread : public Thread
{
    Q_OBJECT

public:
    enum State { Idle = 0, Transmitter = 1, TransmitterController = 2, Switches = 3, Receivers = 4, Supply = 5 };

    explicit CrashThread(QObject* parent = nullptr);

    // The text of the step in progress, translated at the moment of the call.
    QString state();

protected:
    void run() override;

private:
    void setState(State state);

    bool transmitter();
    bool transmitterController();
    bool switches();
    bool receivers();
    void externalSwitches();

    bool s(quint8 hub, quint8 hardwareIdentifier);
    bool r(quint8 hardwareIdentifier);
    bool reset(quint8 hub);
    // Up to three tries of one command and its reply, with a pause after every failed try.
    bool tryCommand(quint8 hub, quint8 hardwareIdentifier, quint8 command);

    State m_state = Idle;
    QMutex m_stateMutex;
};
