#include "records/EriReport.h"

#include "records/Stream.h"

quint8 EriReport::code() const
{
    return Code;
}

// The body names no fields, so position alone tells them apart: pulse and pause lists share a
// type, and swapping two of them here but not in fromByteArray would exchange their data
// unnoticed.
QByteArray EriReport::toByteArray() const
{
    return Stream::encode(m_identifier, m_records, m_cycles, m_pulseSamples, m_pauseSamples,
        m_pulseSamplesBeginningsTimeStamps, m_pauseSamplesBeginningsTimeStamps, m_outputCurrentPulseSamples,
        m_outputCurrentPauseSamples, m_outputVoltagePulseSamples, m_outputVoltagePauseSamples,
        m_channelsInputVoltagePulseSamples, m_channelsInputVoltagePauseSamples);
}

// Must list the members exactly as toByteArray does; a new field goes into both, and into reset.
void EriReport::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_records, m_cycles, m_pulseSamples, m_pauseSamples,
        m_pulseSamplesBeginningsTimeStamps, m_pauseSamplesBeginningsTimeStamps, m_outputCurrentPulseSamples,
        m_outputCurrentPauseSamples, m_outputVoltagePulseSamples, m_outputVoltagePauseSamples,
        m_channelsInputVoltagePulseSamples, m_channelsInputVoltagePauseSamples);
}

// Clears the log and all measured data but not the identifier, so the report still belongs to its
// task.
void EriReport::reset()
{
    m_records.clear();
    m_cycles = 0;
    m_pulseSamples = 0;
    m_pauseSamples = 0;
    m_pulseSamplesBeginningsTimeStamps.clear();
    m_pauseSamplesBeginningsTimeStamps.clear();
    m_outputCurrentPulseSamples.clear();
    m_outputCurrentPauseSamples.clear();
    m_outputVoltagePulseSamples.clear();
    m_outputVoltagePauseSamples.clear();
    m_channelsInputVoltagePulseSamples.clear();
    m_channelsInputVoltagePauseSamples.clear();
}

// One byte wide, which is why SettingsThread caps maximumStackings at 253: 253 + 2 half-cycles
// make 255, the largest count that fits.
void EriReport::setCycles(quint8 cycles)
{
    m_cycles = cycles;
}

void EriReport::setPulseSamples(quint16 pulseSamples)
{
    m_pulseSamples = pulseSamples;
}

void EriReport::setPauseSamples(quint16 pauseSamples)
{
    m_pauseSamples = pauseSamples;
}

void EriReport::setPulseSamplesBeginningsTimeStamps(const QVector<quint32>& pulseSamplesBeginningsTimeStamps)
{
    m_pulseSamplesBeginningsTimeStamps = pulseSamplesBeginningsTimeStamps;
}

void EriReport::setPauseSamplesBeginningsTimeStamps(const QVector<quint32>& pauseSamplesBeginningsTimeStamps)
{
    m_pauseSamplesBeginningsTimeStamps = pauseSamplesBeginningsTimeStamps;
}

// A list of sample vectors, the same shape as the other current and voltage lists. Qt containers
// share their data until one side changes, so the assignment does not copy the samples.
void EriReport::setOutputCurrentPulseSamples(const QList<QVector<float>>& outputCurrentPulseSamples)
{
    m_outputCurrentPulseSamples = outputCurrentPulseSamples;
}

void EriReport::setOutputCurrentPauseSamples(const QList<QVector<float>>& outputCurrentPauseSamples)
{
    m_outputCurrentPauseSamples = outputCurrentPauseSamples;
}

void EriReport::setOutputVoltagePulseSamples(const QList<QVector<float>>& outputVoltagePulseSamples)
{
    m_outputVoltagePulseSamples = outputVoltagePulseSamples;
}

void EriReport::setOutputVoltagePauseSamples(const QList<QVector<float>>& outputVoltagePauseSamples)
{
    m_outputVoltagePauseSamples = outputVoltagePauseSamples;
}

// Adds the channel as the key, with a list of sample vectors for each.
void EriReport::setChannelsInputVoltagePulseSamples(
    const QMap<quint8, QList<QVector<float>>>& channelsInputVoltagePulseSamples)
{
    m_channelsInputVoltagePulseSamples = channelsInputVoltagePulseSamples;
}

void EriReport::setChannelsInputVoltagePauseSamples(
    const QMap<quint8, QList<QVector<float>>>& channelsInputVoltagePauseSamples)
{
    m_channelsInputVoltagePauseSamples = channelsInputVoltagePauseSamples;
}

quint8 EriReport::cycles() const
{
    return m_cycles;
}

quint16 EriReport::pulseSamples() const
{
    return m_pulseSamples;
}

quint16 EriReport::pauseSamples() const
{
    return m_pauseSamples;
}

// This getter and the container getters below return references to the members, so a later setter
// call, reset or decode changes what the caller sees; copy the container to keep it.
const QVector<quint32>& EriReport::pulseSamplesBeginningsTimeStamps() const
{
    return m_pulseSamplesBeginningsTimeStamps;
}

const QVector<quint32>& EriReport::pauseSamplesBeginningsTimeStamps() const
{
    return m_pauseSamplesBeginningsTimeStamps;
}

const QList<QVector<float>>& EriReport::outputCurrentPulseSamples() const
{
    return m_outputCurrentPulseSamples;
}

const QList<QVector<float>>& EriReport::outputCurrentPauseSamples() const
{
    return m_outputCurrentPauseSamples;
}

const QList<QVector<float>>& EriReport::outputVoltagePulseSamples() const
{
    return m_outputVoltagePulseSamples;
}

const QList<QVector<float>>& EriReport::outputVoltagePauseSamples() const
{
    return m_outputVoltagePauseSamples;
}

// Looking up a missing channel with value() gives an empty list and leaves the map as it is.
const QMap<quint8, QList<QVector<float>>>& EriReport::channelsInputVoltagePulseSamples() const
{
    return m_channelsInputVoltagePulseSamples;
}

const QMap<quint8, QList<QVector<float>>>& EriReport::channelsInputVoltagePauseSamples() const
{
    return m_channelsInputVoltagePauseSamples;
}
