#pragma once
// Answers a transmitter exercise or factor reading that went through: the identifier and the log alone.
// Filled by its worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/Report.h"

class EngineReport : public Report
{
public:
    EngineReport() = default;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;
};
