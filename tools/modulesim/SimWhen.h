#pragma once
// The moment of a scripted event: now, or when the k-th matching frame arrives (counted from the moment the
// event is armed), optionally some milliseconds later. A plain value; any thread.

#include <QCanBusFrame>

class SimWhen
{
public:
    static SimWhen now();
    // Any frame when frameId or code is -1; code is the first payload byte.
    static SimWhen frame(int k, int frameId = -1, int code = -1);
    // The k-th command with that code to the module.
    static SimWhen command(int k, quint8 hub, quint8 hardwareIdentifier, quint8 code);
    SimWhen after(int milliseconds) const;

    bool immediate() const { return m_count == 0; }
    int count() const { return m_count; }
    int delay() const { return m_delay; }
    bool matches(const QCanBusFrame& frame) const;

private:
    int m_count = 0;
    int m_frameId = -1;
    int m_code = -1;
    int m_delay = 0;
};
