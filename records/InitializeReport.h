#pragma once
// The result text of the initialisation.
// Filled by its worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/RecordCode.h"
#include "records/Report.h"

#include <QString>

class InitializeReport : public Report
{
public:
    InitializeReport() = default;

    static constexpr quint8 Code = RecordCode::Initialize;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    void setResult(const QString& result);

    const QString& result() const;

private:
    QString m_result;
};
