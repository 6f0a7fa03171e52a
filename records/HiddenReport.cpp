#include "records/HiddenReport.h"

#include "records/Stream.h"

quint8 HiddenReport::code() const
{
    return Code;
}

QByteArray HiddenReport::toByteArray() const
{
    // The fields are those of ResistanceReport in the same order; only the code tells the two
    // reports apart.
    return Stream::encode(m_identifier, m_records, m_resistance);
}

void HiddenReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_resistance);
}

void HiddenReport::reset()
{
    m_records.clear();
    m_resistance = 0.0f;
}

void HiddenReport::setResistance(float resistance)
{
    m_resistance = resistance;
}

float HiddenReport::resistance() const
{
    return m_resistance;
}
