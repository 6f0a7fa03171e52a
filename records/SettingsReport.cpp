/*
 * A plain acknowledgement of the settings: beyond the identifier and the log lines it carries no
 * result.
 */
#include "records/SettingsReport.h"

#include "records/Stream.h"

quint8 SettingsReport::code() const
{
    return Code;
}

QByteArray SettingsReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records);
}

void SettingsReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records);
}

void SettingsReport::reset()
{
    m_records.clear();
}
