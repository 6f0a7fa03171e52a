/*
 * Shares one group of tunable measurement values across the process, with one mutex guarding all
 * of them. A procedure that reads several settings takes the lock anew for each, so it can see a
 * mix of old and new values if another thread writes in between.
 */
#pragma once
// The measurement settings of the survey procedures, in memory only: every start begins with the defaults.
// Any thread may call it; each accessor takes the lock for the one read or write.

#include <QMutex>
#include <QtGlobal>

class Settings
{
public:
    // The private constructor and the disabled copy leave this pointer as the way to reach the
    // settings.
    static Settings* instance();

    float coefficientOfVariation() const;
    void setCoefficientOfVariation(float coefficientOfVariation);
    float maximumOutputPower() const;
    void setMaximumOutputPower(float maximumOutputPower);
    // The minimum and the maximum are set by two separate calls, each under its own lock, so a
    // reader can meet one new and one old bound.
    quint8 maximumStackings() const;
    void setMaximumStackings(quint8 maximumStackings);
    quint8 minimumStackings() const;
    void setMinimumStackings(quint8 minimumStackings);
    float outputVoltage() const;
    void setOutputVoltage(float outputVoltage);
    quint16 pauseDelay() const;
    void setPauseDelay(quint16 pauseDelay);
    quint16 pauseSamples() const;
    void setPauseSamples(quint16 pauseSamples);
    quint16 pulseDelay() const;
    void setPulseDelay(quint16 pulseDelay);
    quint16 pulseSamples() const;
    void setPulseSamples(quint16 pulseSamples);
    quint16 selfPotentialSamples() const;
    void setSelfPotentialSamples(quint16 selfPotentialSamples);
    // UsualThread::setRate sends this to the receivers as their rate flag.
    bool sixtySamplesPerSecond() const;
    void setSixtySamplesPerSecond(bool sixtySamplesPerSecond);
    bool tempest() const;
    void setTempest(bool tempest);

private:
    Settings() = default;
    Q_DISABLE_COPY(Settings)

    mutable QMutex m_mutex;
    float m_coefficientOfVariation = 0.1f;
    float m_maximumOutputPower = 2.0e8f;
    quint8 m_maximumStackings = 5;
    quint8 m_minimumStackings = 3;
    float m_outputVoltage = 100.0f;
    quint16 m_pauseDelay = 20;
    quint16 m_pauseSamples = 1;
    quint16 m_pulseDelay = 40;
    quint16 m_pulseSamples = 8;
    quint16 m_selfPotentialSamples = 5;
    bool m_sixtySamplesPerSecond = false;
    bool m_tempest = false;
};
