#include "records/CancelReport.h"

#include "records/Stream.h"

quint8 CancelReport::code() const
{
    return Code;
}

QByteArray CancelReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records);
}

void CancelReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records);
}

void CancelReport::reset()
{
    m_records.clear();
}
