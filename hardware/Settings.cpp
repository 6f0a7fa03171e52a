/*
 * Holds the measurement settings for the whole process, with one mutex guarding all fields. Each
 * getter and setter locks for a single value, so two reads in a row may fall on either side of
 * another thread's change. Code that needs several settings to agree must arrange that itself.
 * Setters store their argument as given, without clamping or comparing it with other settings.
 */
#include "hardware/Settings.h"

#include <QMutexLocker>

Settings* Settings::instance()
{
    // Initialised once even when threads ask first at the same time; never destroyed.
    static Settings* const singleton = new Settings();
    return singleton;
}

float Settings::coefficientOfVariation() const
{
    QMutexLocker locker(&m_mutex);
    // The value is copied out before the locker's destructor releases the mutex, so the field is
    // not read unlocked.
    return m_coefficientOfVariation;
}

void Settings::setCoefficientOfVariation(float coefficientOfVariation)
{
    QMutexLocker locker(&m_mutex);
    m_coefficientOfVariation = coefficientOfVariation;
}

float Settings::maximumOutputPower() const
{
    QMutexLocker locker(&m_mutex);
    return m_maximumOutputPower;
}

void Settings::setMaximumOutputPower(float maximumOutputPower)
{
    QMutexLocker locker(&m_mutex);
    // Kept as passed; the power limits in Hardware.h are not applied here.
    m_maximumOutputPower = maximumOutputPower;
}

quint8 Settings::maximumStackings() const
{
    QMutexLocker locker(&m_mutex);
    return m_maximumStackings;
}

void Settings::setMaximumStackings(quint8 maximumStackings)
{
    QMutexLocker locker(&m_mutex);
    m_maximumStackings = maximumStackings;
}

quint8 Settings::minimumStackings() const
{
    QMutexLocker locker(&m_mutex);
    return m_minimumStackings;
}

void Settings::setMinimumStackings(quint8 minimumStackings)
{
    QMutexLocker locker(&m_mutex);
    // Not compared with the maximum. When both change, a reader between the two calls may see the
    // new minimum beside the old maximum.
    m_minimumStackings = minimumStackings;
}

float Settings::outputVoltage() const
{
    QMutexLocker locker(&m_mutex);
    return m_outputVoltage;
}

void Settings::setOutputVoltage(float outputVoltage)
{
    QMutexLocker locker(&m_mutex);
    m_outputVoltage = outputVoltage;
}

quint16 Settings::pauseDelay() const
{
    QMutexLocker locker(&m_mutex);
    return m_pauseDelay;
}

void Settings::setPauseDelay(quint16 pauseDelay)
{
    QMutexLocker locker(&m_mutex);
    m_pauseDelay = pauseDelay;
}

quint16 Settings::pauseSamples() const
{
    QMutexLocker locker(&m_mutex);
    return m_pauseSamples;
}

void Settings::setPauseSamples(quint16 pauseSamples)
{
    QMutexLocker locker(&m_mutex);
    // Accepts the full 16-bit range; the receivers' MaxSamples is not consulted here.
    m_pauseSamples = pauseSamples;
}

quint16 Settings::pulseDelay() const
{
    QMutexLocker locker(&m_mutex);
    return m_pulseDelay;
}

void Settings::setPulseDelay(quint16 pulseDelay)
{
    QMutexLocker locker(&m_mutex);
    m_pulseDelay = pulseDelay;
}

quint16 Settings::pulseSamples() const
{
    QMutexLocker locker(&m_mutex);
    return m_pulseSamples;
}

void Settings::setPulseSamples(quint16 pulseSamples)
{
    QMutexLocker locker(&m_mutex);
    m_pulseSamples = pulseSamples;
}

quint16 Settings::selfPotentialSamples() const
{
    QMutexLocker locker(&m_mutex);
    return m_selfPotentialSamples;
}

void Settings::setSelfPotentialSamples(quint16 selfPotentialSamples)
{
    QMutexLocker locker(&m_mutex);
    m_selfPotentialSamples = selfPotentialSamples;
}

bool Settings::sixtySamplesPerSecond() const
{
    QMutexLocker locker(&m_mutex);
    return m_sixtySamplesPerSecond;
}

void Settings::setSixtySamplesPerSecond(bool sixtySamplesPerSecond)
{
    QMutexLocker locker(&m_mutex);
    // Changes the flag alone: sample counts and delays keep their values and are not rescaled to
    // the other rate.
    m_sixtySamplesPerSecond = sixtySamplesPerSecond;
}

bool Settings::tempest() const
{
    QMutexLocker locker(&m_mutex);
    return m_tempest;
}

void Settings::setTempest(bool tempest)
{
    QMutexLocker locker(&m_mutex);
    // Switching this leaves the stored maximum output power and output voltage as they were.
    m_tempest = tempest;
}
