/*
 * Holds the outcome of a laboratory test: the setters fill it, toByteArray packs it behind the
 * identifier and the log lines, and fromByteArray restores it for the getters.
 */
#include "records/LabReport.h"

#include "records/Stream.h"

quint8 LabReport::code() const
{
    return Code;
}

QByteArray LabReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records, m_ok, m_samples, m_text);
}

void LabReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_ok, m_samples, m_text);
}

// A verdict of true from an earlier run survives this call, so setOk has to run for failed tests
// as well.
void LabReport::reset()
{
    m_records.clear();
    m_samples.clear();
    m_text = QString();
}

void LabReport::setOk(bool ok)
{
    m_ok = ok;
}

void LabReport::setSamples(const QVector<float>& samples)
{
    m_samples = samples;
}

void LabReport::setText(const QString& text)
{
    m_text = text;
}

bool LabReport::ok() const
{
    return m_ok;
}

const QVector<float>& LabReport::samples() const
{
    return m_samples;
}

const QString& LabReport::text() const
{
    return m_text;
}
