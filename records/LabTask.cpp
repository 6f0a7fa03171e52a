/*
 * Moves the choice of a laboratory test and its parameters between typed values and a byte body.
 * The constructor fills a task for sending, and toByteArray packs it; on the receiving side
 * fromByteArray overwrites a default-constructed task, whose getters then serve the test. Values
 * pass through unchecked, so limits are a matter for the code that uses them.
 */
#include "records/LabTask.h"

#include "records/Stream.h"

// The four quint8 values from hub to lastRelay, the five quint16 values from cycles to
// voltageIndex and the three flags are neighbours of equal type, so swapped arguments compile
// silently. A firstRelay above lastRelay is stored as given.
LabTask::LabTask(quint32 identifier, Test test, const QVector<QPair<quint8, quint8>>& rowsRelays,
    const QVector<quint8>& rows, quint8 hub, quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay,
    quint16 cycles, quint16 pulse, quint16 pause, quint16 samples, quint16 voltageIndex, bool convert, bool positive,
    bool plus)
    : Task(identifier)
    , m_test(test)
    , m_rowsRelays(rowsRelays)
    , m_rows(rows)
    , m_hub(hub)
    , m_hardwareIdentifier(hardwareIdentifier)
    , m_firstRelay(firstRelay)
    , m_lastRelay(lastRelay)
    , m_cycles(cycles)
    , m_pulse(pulse)
    , m_pause(pause)
    , m_samples(samples)
    , m_voltageIndex(voltageIndex)
    , m_convert(convert)
    , m_positive(positive)
    , m_plus(plus)
{
}

quint8 LabTask::code() const
{
    return Code;
}

// A new parameter has to be added to this list and, at the same place, to the one in
// fromByteArray; the body is built from bare values without field names.
QByteArray LabTask::toByteArray() const
{
    return Stream::encode(m_identifier, m_test, m_rowsRelays, m_rows, m_hub, m_hardwareIdentifier, m_firstRelay,
        m_lastRelay, m_cycles, m_pulse, m_pause, m_samples, m_voltageIndex, m_convert, m_positive, m_plus);
}

void LabTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_test, m_rowsRelays, m_rows, m_hub, m_hardwareIdentifier, m_firstRelay,
        m_lastRelay, m_cycles, m_pulse, m_pause, m_samples, m_voltageIndex, m_convert, m_positive, m_plus);
}

LabTask::Test LabTask::test() const
{
    return m_test;
}

// Refers to the list inside this task; copy it if it must outlive the task.
const QVector<QPair<quint8, quint8>>& LabTask::rowsRelays() const
{
    return m_rowsRelays;
}

const QVector<quint8>& LabTask::rows() const
{
    return m_rows;
}

quint8 LabTask::hub() const
{
    return m_hub;
}

quint8 LabTask::hardwareIdentifier() const
{
    return m_hardwareIdentifier;
}

quint8 LabTask::firstRelay() const
{
    return m_firstRelay;
}

quint8 LabTask::lastRelay() const
{
    return m_lastRelay;
}

quint16 LabTask::cycles() const
{
    return m_cycles;
}

quint16 LabTask::pulse() const
{
    return m_pulse;
}

quint16 LabTask::pause() const
{
    return m_pause;
}

quint16 LabTask::samples() const
{
    return m_samples;
}

quint16 LabTask::voltageIndex() const
{
    return m_voltageIndex;
}

bool LabTask::convert() const
{
    return m_convert;
}

bool LabTask::positive() const
{
    return m_positive;
}

bool LabTask::plus() const
{
    return m_plus;
}
