/*
 * Carries the one electrode whose contact resistance is wanted, from the constructor through the
 * byte body to the getter.
 */
#include "records/ResistanceTask.h"

#include "records/Stream.h"

ResistanceTask::ResistanceTask(quint32 identifier, const HubElectrode& hubElectrode)
    : Task(identifier)
    , m_hubElectrode(hubElectrode)
{
}

quint8 ResistanceTask::code() const
{
    return Code;
}

QByteArray ResistanceTask::toByteArray() const
{
    return Stream::encode(m_identifier, m_hubElectrode);
}

void ResistanceTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_hubElectrode);
}

// Returns the limit that Task provides, the same for whichever electrode is chosen.
int ResistanceTask::timeout() const
{
    return m_finiteTimeout;
}

const HubElectrode& ResistanceTask::hubElectrode() const
{
    return m_hubElectrode;
}
