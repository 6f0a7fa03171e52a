#include "records/ErrorReport.h"

#include "records/Stream.h"

quint8 ErrorReport::code() const
{
    return Code;
}

QByteArray ErrorReport::toByteArray() const
{
    // The order identifier, log, error text has to match the decode call in fromByteArray.
    return Stream::encode(m_identifier, m_records, m_errorString);
}

void ErrorReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_errorString);
}

void ErrorReport::reset()
{
    m_records.clear();
    m_errorString = QString();
}

void ErrorReport::setErrorString(const QString& errorString)
{
    m_errorString = errorString;
}

const QString& ErrorReport::errorString() const
{
    return m_errorString;
}
