/*
 * Builds the trigger of a scripted event and tests single frames against it. Nothing here counts
 * arrivals: matches() only filters, so the caller tallies matches up to count() and then waits
 * delay().
 */
#include "SimWhen.h"

#include "SimCodes.h"

SimWhen SimWhen::now()
{
    return SimWhen();
}

SimWhen SimWhen::frame(int k, int frameId, int code)
{
    SimWhen when;
    // Zero is reserved for immediate(), so frame(0) still waits for the first match.
    when.m_count = qMax(1, k);
    when.m_frameId = frameId;
    when.m_code = code;
    return when;
}

SimWhen SimWhen::command(int k, quint8 hub, quint8 hardwareIdentifier, quint8 code)
{
    return frame(k, SimCodes::frameId(hub, hardwareIdentifier), code);
}

SimWhen SimWhen::after(int milliseconds) const
{
    SimWhen when = *this;
    when.m_delay = qMax(0, milliseconds);
    return when;
}

bool SimWhen::matches(const QCanBusFrame& frame) const
{
    // A negative field is a wildcard. With an identifier set, only data frames can match; with a
    // code set, an empty payload never does.
    if (m_frameId >= 0 && (frame.frameType() != QCanBusFrame::DataFrame || frame.frameId() != quint32(m_frameId)))
        return false;
    if (m_code >= 0 && (frame.payload().isEmpty() || quint8(frame.payload().at(0)) != m_code))
        return false;
    return true;
}
