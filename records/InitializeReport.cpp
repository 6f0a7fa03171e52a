#include "records/InitializeReport.h"

#include "records/Stream.h"

quint8 InitializeReport::code() const
{
    return Code;
}

QByteArray InitializeReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records, m_result);
}

void InitializeReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_result);
}

void InitializeReport::reset()
{
    m_records.clear();
    // A fresh QString is null as well as empty.
    m_result = QString();
}

void InitializeReport::setResult(const QString& result)
{
    m_result = result;
}

const QString& InitializeReport::result() const
{
    return m_result;
}
