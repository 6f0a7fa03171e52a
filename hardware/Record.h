#pragma once
// One entry of the CAN traffic log: when a frame passed, the frame, and whether the server sent it.
// A plain value; the dispatcher builds and keeps them on the main thread.

#include <QCanBusFrame>
#include <QtGlobal>

class Record
{
public:
    Record(quint32 timeStamp, const QCanBusFrame& canBusFrame, bool output);

    // Milliseconds on the log clock, restarted when a worker starts.
    quint32 timeStamp() const;
    const QCanBusFrame& canBusFrame() const;
    // True for a frame the server sent, false for a received one.
    bool output() const;

private:
    quint32 m_timeStamp;
    QCanBusFrame m_canBusFrame;
    bool m_output;
};
