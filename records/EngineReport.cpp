#include "records/EngineReport.h"

#include "records/Stream.h"

quint8 EngineReport::code() const
{
    return Code;
}

QByteArray EngineReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records);
}

void EngineReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records);
}

void EngineReport::reset()
{
    m_records.clear();
}
