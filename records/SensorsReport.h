#pragma once
// The supply readings per hub; a hub that is absent was not read.
// Filled by its worker thread, or built on the main thread by the dispatcher from the cached readings.

#include "records/RecordCode.h"
#include "records/Report.h"
#include "records/SensorsData.h"

#include <QMap>

class SensorsReport : public Report
{
public:
    SensorsReport() = default;

    static constexpr quint8 Code = RecordCode::Sensors;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    void setHubsSensorsData(const QMap<quint8, SensorsData>& hubsSensorsData);

    const QMap<quint8, SensorsData>& hubsSensorsData() const;

private:
    QMap<quint8, SensorsData> m_hubsSensorsData;
};
