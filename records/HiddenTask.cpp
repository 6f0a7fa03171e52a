#include "records/HiddenTask.h"

#include "records/Stream.h"

// Values are stored as given, so limits are for the caller to keep. Neighbouring parameters share
// types: swapping a and b, or two of the floats, still compiles.
HiddenTask::HiddenTask(quint32 identifier, bool open, bool plus, quint8 aElectrode, quint8 bElectrode,
    quint16 pulseDuration, quint16 samples, float outputVoltage, float bridgeResistance, float targetResistance)
    : Task(identifier)
    , m_open(open)
    , m_plus(plus)
    , m_aElectrode(aElectrode)
    , m_bElectrode(bElectrode)
    , m_pulseDuration(pulseDuration)
    , m_samples(samples)
    , m_outputVoltage(outputVoltage)
    , m_bridgeResistance(bridgeResistance)
    , m_targetResistance(targetResistance)
{
}

quint8 HiddenTask::code() const
{
    return Code;
}

QByteArray HiddenTask::toByteArray() const
{
    // Ten fields in wire order; a new one needs the same place in the decode call of
    // fromByteArray.
    return Stream::encode(m_identifier, m_open, m_plus, m_aElectrode, m_bElectrode, m_pulseDuration, m_samples,
        m_outputVoltage, m_bridgeResistance, m_targetResistance);
}

void HiddenTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_open, m_plus, m_aElectrode, m_bElectrode, m_pulseDuration, m_samples,
        m_outputVoltage, m_bridgeResistance, m_targetResistance);
}

bool HiddenTask::open() const
{
    return m_open;
}

bool HiddenTask::plus() const
{
    return m_plus;
}

quint8 HiddenTask::aElectrode() const
{
    return m_aElectrode;
}

quint8 HiddenTask::bElectrode() const
{
    return m_bElectrode;
}

quint16 HiddenTask::pulseDuration() const
{
    return m_pulseDuration;
}

quint16 HiddenTask::samples() const
{
    return m_samples;
}

float HiddenTask::outputVoltage() const
{
    return m_outputVoltage;
}

float HiddenTask::bridgeResistance() const
{
    return m_bridgeResistance;
}

float HiddenTask::targetResistance() const
{
    return m_targetResistance;
}
