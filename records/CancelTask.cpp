#include "records/CancelTask.h"

#include "records/Stream.h"

CancelTask::CancelTask(quint32 identifier)
    : Task(identifier)
{
}

quint8 CancelTask::code() const
{
    return Code;
}

QByteArray CancelTask::toByteArray() const
{
    return Stream::encode(m_identifier);
}

void CancelTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier);
}

int CancelTask::timeout() const
{
    return m_finiteTimeout;
}
