#pragma once
// The laboratory's echo device on the simulated bus, outside the instrument model: hub 2, identifiers 77 to
// 80, answers a six-byte frame whose first two bytes are alike with the same two bytes and its four data
// bytes; the frames to identifier 99 of hubs 0 and 1 it only counts. Any thread: setters from a test, frames
// from the simulator, under one lock. Setters chain:
//     echo.attach(sim);
//     echo.wrongLength().silentFrom(3);

#include "ModuleSim.h"

#include <QMutex>

class SimEcho
{
public:
    SimEcho() = default;

    // Puts the device on the simulator's bus, until the simulator is reset.
    void attach(ModuleSim& sim);

    // Faults, until normal(): no echo at all; no echo from the k-th frame on (counted from 1 since the
    // last normal()); echoes with data bytes added (or, negative, cut).
    SimEcho& silent();
    SimEcho& silentFrom(int k);
    SimEcho& wrongLength(int change = 1);
    SimEcho& normal();

    // Counters since construction or normal(): the echo frames taken, the echoes sent, the frames to 99.
    int frames() const;
    int echoes() const;
    int preliminaries() const;

    // What the device sends back for a frame from the bus; empty for no answer.
    QList<QCanBusFrame> answer(const QCanBusFrame& frame);

private:
    mutable QMutex m_mutex;
    bool m_silent = false; // guarded by m_mutex, like all below
    int m_silentFrom = 0;
    int m_lengthChange = 0;
    int m_frames = 0;
    int m_echoes = 0;
    int m_preliminaries = 0;
};
