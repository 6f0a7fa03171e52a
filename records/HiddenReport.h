#pragma once
// The resistance that the bridge measurement found, ohms.
// Filled by its worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/RecordCode.h"
#include "records/Report.h"

class HiddenReport : public Report
{
public:
    HiddenReport() = default;

    static constexpr quint8 Code = RecordCode::Hidden;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    void setResistance(float resistance);

    float resistance() const;

private:
    float m_resistance = 0.0f;
};
