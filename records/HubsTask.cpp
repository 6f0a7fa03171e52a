#include "records/HubsTask.h"

#include "records/Stream.h"

HubsTask::HubsTask(quint32 identifier, quint8 hubs)
    : Task(identifier)
    , m_hubs(hubs)
{
}

quint8 HubsTask::code() const
{
    return Code;
}

QByteArray HubsTask::toByteArray() const
{
    return Stream::encode(m_identifier, m_hubs);
}

void HubsTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_hubs);
}

// Returns the inherited finite limit, as FindTask does, in place of the base behaviour.
int HubsTask::timeout() const
{
    return m_finiteTimeout;
}

quint8 HubsTask::hubs() const
{
    return m_hubs;
}
