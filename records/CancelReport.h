#pragma once
// The answer to a cancel task: the identifier and the log alone.
// Built on the main thread by the dispatcher.

#include "records/RecordCode.h"
#include "records/Report.h"

class CancelReport : public Report
{
public:
    CancelReport() = default;

    static constexpr quint8 Code = RecordCode::Cancel;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;
};
