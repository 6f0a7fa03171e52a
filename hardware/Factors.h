#pragma once
// The receivers' conversion factors by hardware identifier: a raw sample times its factor is mV or mA.
// Any thread may call it; each accessor takes the lock for the one lookup or store.

#include <QHash>
#include <QMutex>
#include <QtGlobal>

class Factors
{
public:
    static Factors* instance();

    // A factor multiplies every sample, so it must be a finite number other than zero; anything else
    // counts as no factor at all, wherever it came from.
    static bool usable(float factor);

    void clearHardwareIdentifiersFactors();
    // Replaces an earlier factor of the same receiver.
    void addHardwareIdentifierFactor(quint8 hardwareIdentifier, float factor);
    // False, and factor untouched, for a receiver without a factor.
    bool hardwareIdentifierFactor(quint8 hardwareIdentifier, float& factor) const;

private:
    Factors() = default;
    Q_DISABLE_COPY(Factors)

    mutable QMutex m_mutex;
    QHash<quint8, float> m_hardwareIdentifiersFactors;
};
