/*
 * Implements an electrode address that can be compared, printed and streamed as two bytes, hub
 * first.
 */
#include "records/HubElectrode.h"

HubElectrode::HubElectrode(quint8 hub, quint8 electrode)
    : m_hub(hub)
    , m_electrode(electrode)
{
}

quint8 HubElectrode::hub() const
{
    return m_hub;
}

void HubElectrode::setHub(quint8 hub)
{
    m_hub = hub;
}

quint8 HubElectrode::electrode() const
{
    return m_electrode;
}

void HubElectrode::setElectrode(quint8 electrode)
{
    m_electrode = electrode;
}

bool HubElectrode::operator==(const HubElectrode& other) const
{
    return m_hub == other.m_hub && m_electrode == other.m_electrode;
}

bool HubElectrode::operator!=(const HubElectrode& other) const
{
    return !(*this == other);
}

QString HubElectrode::toString(bool extended) const
{
    // Hub 0 with electrode 12 gives "1:12", and hub 255 prints as 256 instead of wrapping to 0,
    // because the sum is done in uint.
    if (extended)
        return QStringLiteral("%1:%2").arg(uint(m_hub) + 1).arg(uint(m_electrode));
    return QStringLiteral("%1").arg(uint(m_electrode));
}

QDataStream& operator<<(QDataStream& stream, const HubElectrode& hubElectrode)
{
    return stream << hubElectrode.hub() << hubElectrode.electrode();
}

QDataStream& operator>>(QDataStream& stream, HubElectrode& hubElectrode)
{
    quint8 hub = 0;
    quint8 electrode = 0;
    // QDataStream sets an integer to 0 when the data runs out, so the target is assigned in either
    // case and the stream's status tells of the failure.
    stream >> hub >> electrode;
    hubElectrode.setHub(hub);
    hubElectrode.setElectrode(electrode);
    return stream;
}
