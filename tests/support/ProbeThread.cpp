/*
 * Times the given steps in fractional milliseconds and passes on their verdict; empty steps
 * succeed.
 */
#include "ProbeThread.h"

#include <QElapsedTimer>

ProbeThread::ProbeThread(Steps steps)
    : m_steps(std::move(steps))
{
}

bool ProbeThread::procedure()
{
    QElapsedTimer clock;
    clock.start();
    m_result = m_steps ? m_steps(*this) : true;
    m_elapsed = double(clock.nsecsElapsed()) / 1e6;
    return m_result;
}
