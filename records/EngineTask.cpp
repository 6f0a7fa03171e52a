#include "records/EngineTask.h"

#include "records/Stream.h"

EngineTask::EngineTask(quint32 identifier, Exercise ex, quint16 voltageIndex)
    : Task(identifier)
    , m_ex(ex)
    , m_voltageIndex(voltageIndex)
{
}

quint8 EngineTask::code() const
{
    return Code;
}

QByteArray EngineTask::toByteArray() const
{
    return Stream::encode(m_identifier, m_ex, m_voltageIndex);
}

void EngineTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_ex, m_voltageIndex);
}

EngineTask::Exercise EngineTask::ex() const
{
    return m_ex;
}

quint16 EngineTask::voltageIndex() const
{
    return m_voltageIndex;
}
