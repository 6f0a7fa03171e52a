/*
 * Carries the pair of electrodes for each receiver channel from the constructor through the byte
 * body to the getter.
 */
#include "records/SpTask.h"

#include "records/Stream.h"

// The map holds one pair per channel and iterates in ascending channel order, whatever the order
// of insertion.
SpTask::SpTask(quint32 identifier, const QMap<quint8, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes)
    : Task(identifier)
    , m_channelsMnHubsElectrodes(channelsMnHubsElectrodes)
{
}

quint8 SpTask::code() const
{
    return Code;
}

QByteArray SpTask::toByteArray() const
{
    return Stream::encode(m_identifier, m_channelsMnHubsElectrodes);
}

void SpTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_channelsMnHubsElectrodes);
}

const QMap<quint8, QPair<HubElectrode, HubElectrode>>& SpTask::channelsMnHubsElectrodes() const
{
    return m_channelsMnHubsElectrodes;
}
