#pragma once
// The converted self-potential samples per channel, mV.
// Filled by its worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/RecordCode.h"
#include "records/Report.h"

#include <QMap>
#include <QVector>

class SpReport : public Report
{
public:
    SpReport() = default;

    static constexpr quint8 Code = RecordCode::Sp;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    void setSamples(quint16 samples);
    void setChannelsInputVoltageSamples(const QMap<quint8, QVector<float>>& channelsInputVoltageSamples);

    quint16 samples() const;
    const QMap<quint8, QVector<float>>& channelsInputVoltageSamples() const;

private:
    quint16 m_samples = 0;
    QMap<quint8, QVector<float>> m_channelsInputVoltageSamples;
};
