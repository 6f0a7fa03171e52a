#include "records/EriTask.h"

#include "records/Stream.h"

EriTask::EriTask(quint32 identifier, const QPair<HubElectrode, HubElectrode>& abHubsElectrodes,
    const QMap<quint8, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes, bool passAbElectrodes)
    : Task(identifier)
    , m_abHubsElectrodes(abHubsElectrodes)
    , m_channelsMnHubsElectrodes(channelsMnHubsElectrodes)
    , m_passAbElectrodes(passAbElectrodes)
{
}

quint8 EriTask::code() const
{
    return Code;
}

QByteArray EriTask::toByteArray() const
{
    // The argument order is the wire order, so decode in fromByteArray has to list the same four
    // fields in the same sequence.
    return Stream::encode(m_identifier, m_abHubsElectrodes, m_channelsMnHubsElectrodes, m_passAbElectrodes);
}

void EriTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_abHubsElectrodes, m_channelsMnHubsElectrodes, m_passAbElectrodes);
}

const QPair<HubElectrode, HubElectrode>& EriTask::abHubsElectrodes() const
{
    return m_abHubsElectrodes;
}

const QMap<quint8, QPair<HubElectrode, HubElectrode>>& EriTask::channelsMnHubsElectrodes() const
{
    return m_channelsMnHubsElectrodes;
}

bool EriTask::passAbElectrodes() const
{
    return m_passAbElectrodes;
}
