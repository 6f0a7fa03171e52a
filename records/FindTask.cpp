#include "records/FindTask.h"

#include "records/Stream.h"

FindTask::FindTask(quint32 identifier, bool plus, quint8 hub)
    : Task(identifier)
    , m_plus(plus)
    , m_hub(hub)
{
}

quint8 FindTask::code() const
{
    return Code;
}

QByteArray FindTask::toByteArray() const
{
    return Stream::encode(m_identifier, m_plus, m_hub);
}

void FindTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_plus, m_hub);
}

// Answers with the inherited m_finiteTimeout, whereas EriTask, HiddenTask and LabTask leave
// timeout to the base class.
int FindTask::timeout() const
{
    return m_finiteTimeout;
}

bool FindTask::plus() const
{
    return m_plus;
}

quint8 FindTask::hub() const
{
    return m_hub;
}
