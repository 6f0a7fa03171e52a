#pragma once
// One acquisition as the simulated receivers ran it: from an RStart broadcast until its last sample or an
// RStop. A plain value, copied out of the simulator under its lock; times on the clock of received().

#include <QList>
#include <QMap>
#include <QtGlobal>

struct SimAcquisition
{
    double start = 0;     // arrival of the RStart
    double stop = -1;     // arrival of the RStop that ended it early, else -1
    quint16 samples = 0;  // the count the RStart asked for
    QList<quint8> receivers; // those switched on at the start, ascending
    QMap<quint8, double> periods; // per receiver its sample period in ms
    QMap<quint8, QList<double>> sent; // per receiver the times its samples went out
};
