#pragma once
// Answers a transmitter exercise or factor reading that went through: the identifier and the log alone.
// Filled by its worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/RecordCode.h"
#include "records/Report.h"

class EngineReport : public Report
{
public:
    EngineReport() = default;

    static constexpr quint8 Code = RecordCode::Engine;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;
};
