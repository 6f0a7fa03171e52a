/*
 * Holds the outcome of a production-stand test between the worker's setters and the reader's
 * getters, with a byte body as its transport form.
 */
#include "records/StandReport.h"

#include "records/Stream.h"

quint8 StandReport::code() const
{
    return Code;
}

QByteArray StandReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records, m_ok, m_text, m_resistance);
}

void StandReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_ok, m_text, m_resistance);
}

// A resistance of 2.5 from an earlier run would still be encoded after this call, unless
// setResistance replaces it.
void StandReport::reset()
{
    m_records.clear();
    m_text = QString();
}

void StandReport::setOk(bool ok)
{
    m_ok = ok;
}

void StandReport::setText(const QString& text)
{
    m_text = text;
}

void StandReport::setResistance(float resistance)
{
    m_resistance = resistance;
}

bool StandReport::ok() const
{
    return m_ok;
}

const QString& StandReport::text() const
{
    return m_text;
}

float StandReport::resistance() const
{
    return m_resistance;
}
