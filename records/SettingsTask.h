/*
 * Defines the record that hands over all measurement settings at once. A task gets its values from
 * the long constructor or from fromByteArray and has no setters, so it stays as it is while the
 * worker reads it. Range checks and the relation between minimum and maximum are left to the user
 * of the values.
 */
#pragma once
// The measurement settings, kept in memory until the next settings task.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

class SettingsTask : public Task
{
public:
    // Meant as the target of fromByteArray.
    SettingsTask() = default;
    SettingsTask(quint32 identifier, float coefficientOfVariation, float maximumOutputPower, quint8 maximumStackings,
        quint8 minimumStackings, float outputVoltage, quint16 pauseDelay, quint16 pauseSamples, quint16 pulseDelay,
        quint16 pulseSamples, quint16 selfPotentialSamples, bool sixtySamplesPerSecond, bool tempest);

    // The settings code is 11; the reply to this task carries it too.
    static constexpr quint8 Code = RecordCode::Settings;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    float coefficientOfVariation() const;
    float maximumOutputPower() const;
    quint8 maximumStackings() const;
    quint8 minimumStackings() const;
    float outputVoltage() const;
    quint16 pauseDelay() const;
    quint16 pauseSamples() const;
    quint16 pulseDelay() const;
    quint16 pulseSamples() const;
    quint16 selfPotentialSamples() const;
    bool sixtySamplesPerSecond() const;
    bool tempest() const;

private:
    // Zero and false are start values, not recommended settings. A task that is encoded without
    // being filled sends them as if they had been chosen.
    float m_coefficientOfVariation = 0.0f;
    float m_maximumOutputPower = 0.0f;
    quint8 m_maximumStackings = 0;
    quint8 m_minimumStackings = 0;
    float m_outputVoltage = 0.0f;
    quint16 m_pauseDelay = 0;
    quint16 m_pauseSamples = 0;
    quint16 m_pulseDelay = 0;
    quint16 m_pulseSamples = 0;
    quint16 m_selfPotentialSamples = 0;
    bool m_sixtySamplesPerSecond = false;
    bool m_tempest = false;
};
