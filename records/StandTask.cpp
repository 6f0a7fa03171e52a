/*
 * Moves the choice of a production-stand test and its parameters between typed values and a byte
 * body. The constructor fills a task for sending; fromByteArray fills one on arrival, and the
 * getters then serve the test.
 */
#include "records/StandTask.h"

#include "records/Stream.h"

// The four quint8 values stand side by side, as do time and cycles, so swapped arguments compile
// silently. Nothing is range-checked.
StandTask::StandTask(quint32 identifier, Test test, quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay,
    quint8 rows, quint16 time, quint16 cycles, bool am)
    : Task(identifier)
    , m_test(test)
    , m_hardwareIdentifier(hardwareIdentifier)
    , m_firstRelay(firstRelay)
    , m_lastRelay(lastRelay)
    , m_rows(rows)
    , m_time(time)
    , m_cycles(cycles)
    , m_am(am)
{
}

quint8 StandTask::code() const
{
    return Code;
}

// The test number comes right after the identifier; fromByteArray has to list the fields in this
// same order.
QByteArray StandTask::toByteArray() const
{
    return Stream::encode(
        m_identifier, m_test, m_hardwareIdentifier, m_firstRelay, m_lastRelay, m_rows, m_time, m_cycles, m_am);
}

void StandTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(
        body, m_identifier, m_test, m_hardwareIdentifier, m_firstRelay, m_lastRelay, m_rows, m_time, m_cycles, m_am);
}

StandTask::Test StandTask::test() const
{
    return m_test;
}

quint8 StandTask::hardwareIdentifier() const
{
    return m_hardwareIdentifier;
}

quint8 StandTask::firstRelay() const
{
    return m_firstRelay;
}

quint8 StandTask::lastRelay() const
{
    return m_lastRelay;
}

quint8 StandTask::rows() const
{
    return m_rows;
}

quint16 StandTask::time() const
{
    return m_time;
}

quint16 StandTask::cycles() const
{
    return m_cycles;
}

bool StandTask::am() const
{
    return m_am;
}
