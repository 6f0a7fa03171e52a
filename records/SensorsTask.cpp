/*
 * A request without parameters: its body holds the identifier alone, which is enough to match the
 * reply to it.
 */
#include "records/SensorsTask.h"

#include "records/Stream.h"

SensorsTask::SensorsTask(quint32 identifier)
    : Task(identifier)
{
}

quint8 SensorsTask::code() const
{
    return Code;
}

QByteArray SensorsTask::toByteArray() const
{
    return Stream::encode(m_identifier);
}

void SensorsTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier);
}

int SensorsTask::timeout() const
{
    return m_finiteTimeout;
}
