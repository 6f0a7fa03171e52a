#pragma once
// One frame that the simulator received from a client of the hub, with its arrival time.
// A plain value; copied out of the simulator under its lock, so any thread may hold one.

#include <QCanBusFrame>
#include <QString>

struct SimFrame
{
    double time = 0;    // milliseconds since the simulator was created, monotonic, with fractions
    int client = 0;     // the hub client that wrote it, counted from 1 in order of connection
    QCanBusFrame frame;

    quint32 frameId() const { return frame.frameId(); }
    QByteArray payload() const { return frame.payload(); }
    // For failure messages: "12.345 #1 1#200a0100".
    QString toString() const;
};
