#pragma once
// The modules that answered, by long name, each with its state flag and firmware version (0 when not read).
// Filled by its worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/RecordCode.h"
#include "records/Report.h"

#include <QMap>
#include <QPair>
#include <QString>

class FindReport : public Report
{
public:
    FindReport() = default;

    static constexpr quint8 Code = RecordCode::Find;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    void setDevicesNamesStatesFirmwares(const QMap<QString, QPair<bool, quint16>>& devicesNamesStatesFirmwares);

    const QMap<QString, QPair<bool, quint16>>& devicesNamesStatesFirmwares() const;

private:
    QMap<QString, QPair<bool, quint16>> m_devicesNamesStatesFirmwares;
};
