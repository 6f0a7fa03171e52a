/*
 * Carries the map of supply readings by hub number, filled in one go and packed behind the
 * identifier and the log lines.
 */
#include "records/SensorsReport.h"

#include "records/Stream.h"

quint8 SensorsReport::code() const
{
    return Code;
}

QByteArray SensorsReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records, m_hubsSensorsData);
}

void SensorsReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_hubsSensorsData);
}

void SensorsReport::reset()
{
    m_records.clear();
    m_hubsSensorsData.clear();
}

// Replaces the whole map, so a hub from an earlier call that is missing in the new map disappears.
void SensorsReport::setHubsSensorsData(const QMap<quint8, SensorsData>& hubsSensorsData)
{
    m_hubsSensorsData = hubsSensorsData;
}

const QMap<quint8, SensorsData>& SensorsReport::hubsSensorsData() const
{
    return m_hubsSensorsData;
}
