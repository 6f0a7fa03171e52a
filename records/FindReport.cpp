#include "records/FindReport.h"

#include "records/Stream.h"

quint8 FindReport::code() const
{
    return Code;
}

QByteArray FindReport::toByteArray() const
{
    // The same three fields, in the same order, are read back by fromByteArray.
    return Stream::encode(m_identifier, m_records, m_devicesNamesStatesFirmwares);
}

void FindReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_devicesNamesStatesFirmwares);
}

void FindReport::reset()
{
    m_records.clear();
    m_devicesNamesStatesFirmwares.clear();
}

// Replaces the whole map, so entries from an earlier call do not remain.
void FindReport::setDevicesNamesStatesFirmwares(const QMap<QString, QPair<bool, quint16>>& devicesNamesStatesFirmwares)
{
    m_devicesNamesStatesFirmwares = devicesNamesStatesFirmwares;
}

const QMap<QString, QPair<bool, quint16>>& FindReport::devicesNamesStatesFirmwares() const
{
    return m_devicesNamesStatesFirmwares;
}
