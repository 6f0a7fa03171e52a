/*
 * Carries one resistance value, with the identifier and the log lines ahead of it in the body.
 */
#include "records/ResistanceReport.h"

#include "records/Stream.h"

quint8 ResistanceReport::code() const
{
    return Code;
}

QByteArray ResistanceReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records, m_resistance);
}

void ResistanceReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_resistance);
}

// Zero is the start value too, so after a reset it cannot be told from a measured 0 ohms.
void ResistanceReport::reset()
{
    m_records.clear();
    m_resistance = 0.0f;
}

void ResistanceReport::setResistance(float resistance)
{
    m_resistance = resistance;
}

float ResistanceReport::resistance() const
{
    return m_resistance;
}
