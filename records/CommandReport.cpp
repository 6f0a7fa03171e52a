#include "records/CommandReport.h"

#include "records/Stream.h"

quint8 CommandReport::code() const
{
    return Code;
}

QByteArray CommandReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records, m_result);
}

void CommandReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_result);
}

// Leaves the identifier, so a cleared report still answers its task.
void CommandReport::reset()
{
    m_records.clear();
    m_result = QString();
}

void CommandReport::setResult(const QString& result)
{
    m_result = result;
}

const QString& CommandReport::result() const
{
    return m_result;
}
