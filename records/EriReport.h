#pragma once
// The samples of one resistivity imaging measurement per half-cycle: output current and voltage, input voltages.
// Filled by its worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/RecordCode.h"
#include "records/Report.h"

#include <QList>
#include <QMap>
#include <QVector>

class EriReport : public Report
{
public:
    EriReport() = default;

    static constexpr quint8 Code = RecordCode::Eri;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    // Overrides the pure virtual of Report, so a result field added below also has to be returned
    // to its initial state here.
    void reset() override;

    void setCycles(quint8 cycles);
    void setPulseSamples(quint16 pulseSamples);
    void setPauseSamples(quint16 pauseSamples);
    void setPulseSamplesBeginningsTimeStamps(const QVector<quint32>& pulseSamplesBeginningsTimeStamps);
    void setPauseSamplesBeginningsTimeStamps(const QVector<quint32>& pauseSamplesBeginningsTimeStamps);
    void setOutputCurrentPulseSamples(const QList<QVector<float>>& outputCurrentPulseSamples);
    void setOutputCurrentPauseSamples(const QList<QVector<float>>& outputCurrentPauseSamples);
    void setOutputVoltagePulseSamples(const QList<QVector<float>>& outputVoltagePulseSamples);
    void setOutputVoltagePauseSamples(const QList<QVector<float>>& outputVoltagePauseSamples);
    void setChannelsInputVoltagePulseSamples(
        const QMap<quint8, QList<QVector<float>>>& channelsInputVoltagePulseSamples);
    void setChannelsInputVoltagePauseSamples(
        const QMap<quint8, QList<QVector<float>>>& channelsInputVoltagePauseSamples);

    quint8 cycles() const;
    quint16 pulseSamples() const;
    quint16 pauseSamples() const;
    // The container getters hand out const references, so a caller that needs the values after the
    // report is gone has to take a copy.
    const QVector<quint32>& pulseSamplesBeginningsTimeStamps() const;
    const QVector<quint32>& pauseSamplesBeginningsTimeStamps() const;
    const QList<QVector<float>>& outputCurrentPulseSamples() const;
    const QList<QVector<float>>& outputCurrentPauseSamples() const;
    const QList<QVector<float>>& outputVoltagePulseSamples() const;
    const QList<QVector<float>>& outputVoltagePauseSamples() const;
    const QMap<quint8, QList<QVector<float>>>& channelsInputVoltagePulseSamples() const;
    const QMap<quint8, QList<QVector<float>>>& channelsInputVoltagePauseSamples() const;

private:
    // A quint8 holds at most 255 cycles, and the two quint16 counts below at most 65535 samples.
    quint8 m_cycles = 0;
    quint16 m_pulseSamples = 0;
    quint16 m_pauseSamples = 0;
    QVector<quint32> m_pulseSamplesBeginningsTimeStamps;
    QVector<quint32> m_pauseSamplesBeginningsTimeStamps;
    QList<QVector<float>> m_outputCurrentPulseSamples;
    QList<QVector<float>> m_outputCurrentPauseSamples;
    QList<QVector<float>> m_outputVoltagePulseSamples;
    QList<QVector<float>> m_outputVoltagePauseSamples;
    // Keyed by channel, with the same list-of-vectors nesting as the output samples; value() on an
    // absent channel gives an empty list and inserts nothing.
    QMap<quint8, QList<QVector<float>>> m_channelsInputVoltagePulseSamples;
    QMap<quint8, QList<QVector<float>>> m_channelsInputVoltagePauseSamples;
};
