#include "records/HubsReport.h"

#include "records/Stream.h"

quint8 HubsReport::code() const
{
    return Code;
}

QByteArray HubsReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records);
}

void HubsReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records);
}

void HubsReport::reset()
{
    m_records.clear();
}
