#pragma once
// The measured contact resistance, ohms.
// Filled by its worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/RecordCode.h"
#include "records/Report.h"

class ResistanceReport : public Report
{
public:
    ResistanceReport() = default;

    static constexpr quint8 Code = RecordCode::Resistance;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    void setResistance(float resistance);

    float resistance() const;

private:
    float m_resistance = 0.0f;
};
