/*
 * Carries the self-potential samples of each channel together with a separate sample count. The
 * worker sets both, toByteArray packs them behind the log lines, and fromByteArray restores them
 * for the getters.
 */
#include "records/SpReport.h"

#include "records/Stream.h"

quint8 SpReport::code() const
{
    return Code;
}

QByteArray SpReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records, m_samples, m_channelsInputVoltageSamples);
}

void SpReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_samples, m_channelsInputVoltageSamples);
}

void SpReport::reset()
{
    m_records.clear();
    m_samples = 0;
    m_channelsInputVoltageSamples.clear();
}

// Stored independently of the sample vectors: nothing here derives the count from their lengths or
// compares the two.
void SpReport::setSamples(quint16 samples)
{
    m_samples = samples;
}

void SpReport::setChannelsInputVoltageSamples(const QMap<quint8, QVector<float>>& channelsInputVoltageSamples)
{
    m_channelsInputVoltageSamples = channelsInputVoltageSamples;
}

quint16 SpReport::samples() const
{
    return m_samples;
}

const QMap<quint8, QVector<float>>& SpReport::channelsInputVoltageSamples() const
{
    return m_channelsInputVoltageSamples;
}
