/*
 * Stores a log entry's time, frame and direction at construction and hands them back; there are no
 * setters.
 */
#include "hardware/Record.h"

Record::Record(quint32 timeStamp, const QCanBusFrame& canBusFrame, bool output)
    : m_timeStamp(timeStamp), m_canBusFrame(canBusFrame), m_output(output)
{
}

quint32 Record::timeStamp() const
{
    return m_timeStamp;
}

const QCanBusFrame& Record::canBusFrame() const
{
    return m_canBusFrame;
}

bool Record::output() const
{
    return m_output;
}
