/*
 * Moves a complete set of measurement settings between typed values and a byte body. The sender
 * passes all twelve settings to the constructor and encodes the task; the receiver decodes into a
 * default-constructed task and reads them back one by one. There is no way to send just some of
 * them, so a change to one setting means sending the others again.
 */
#include "records/SettingsTask.h"

#include "records/Stream.h"

// The maximum comes before the minimum: passing 3 and then 10 stores a maximum of 3 and a minimum
// of 10, and nothing here objects. The five quint16 values follow each other too, with the pause
// pair ahead of the pulse pair, so check the order at each call.
SettingsTask::SettingsTask(quint32 identifier, float coefficientOfVariation, float maximumOutputPower,
    quint8 maximumStackings, quint8 minimumStackings, float outputVoltage, quint16 pauseDelay, quint16 pauseSamples,
    quint16 pulseDelay, quint16 pulseSamples, quint16 selfPotentialSamples, bool sixtySamplesPerSecond, bool tempest)
    : Task(identifier)
    , m_coefficientOfVariation(coefficientOfVariation)
    , m_maximumOutputPower(maximumOutputPower)
    , m_maximumStackings(maximumStackings)
    , m_minimumStackings(minimumStackings)
    , m_outputVoltage(outputVoltage)
    , m_pauseDelay(pauseDelay)
    , m_pauseSamples(pauseSamples)
    , m_pulseDelay(pulseDelay)
    , m_pulseSamples(pulseSamples)
    , m_selfPotentialSamples(selfPotentialSamples)
    , m_sixtySamplesPerSecond(sixtySamplesPerSecond)
    , m_tempest(tempest)
{
}

quint8 SettingsTask::code() const
{
    return Code;
}

// Thirteen values go into the body, the identifier first. Their types matter as much as their
// order: the stackings are one byte wide and the delays and sample counts two.
QByteArray SettingsTask::toByteArray() const
{
    return Stream::encode(m_identifier, m_coefficientOfVariation, m_maximumOutputPower, m_maximumStackings,
        m_minimumStackings, m_outputVoltage, m_pauseDelay, m_pauseSamples, m_pulseDelay, m_pulseSamples,
        m_selfPotentialSamples, m_sixtySamplesPerSecond, m_tempest);
}

// The list mirrors toByteArray. Swapping two fields of equal type in just one of the lists would
// still compile and would exchange their values without notice.
void SettingsTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_coefficientOfVariation, m_maximumOutputPower, m_maximumStackings,
        m_minimumStackings, m_outputVoltage, m_pauseDelay, m_pauseSamples, m_pulseDelay, m_pulseSamples,
        m_selfPotentialSamples, m_sixtySamplesPerSecond, m_tempest);
}

int SettingsTask::timeout() const
{
    return m_finiteTimeout;
}

float SettingsTask::coefficientOfVariation() const
{
    return m_coefficientOfVariation;
}

float SettingsTask::maximumOutputPower() const
{
    return m_maximumOutputPower;
}

quint8 SettingsTask::maximumStackings() const
{
    return m_maximumStackings;
}

quint8 SettingsTask::minimumStackings() const
{
    return m_minimumStackings;
}

float SettingsTask::outputVoltage() const
{
    return m_outputVoltage;
}

quint16 SettingsTask::pauseDelay() const
{
    return m_pauseDelay;
}

quint16 SettingsTask::pauseSamples() const
{
    return m_pauseSamples;
}

quint16 SettingsTask::pulseDelay() const
{
    return m_pulseDelay;
}

quint16 SettingsTask::pulseSamples() const
{
    return m_pulseSamples;
}

quint16 SettingsTask::selfPotentialSamples() const
{
    return m_selfPotentialSamples;
}

bool SettingsTask::sixtySamplesPerSecond() const
{
    return m_sixtySamplesPerSecond;
}

bool SettingsTask::tempest() const
{
    return m_tempest;
}
