#pragma once
// Tells the client that a task failed or was refused, with the error text.
// Built on the main thread by the dispatcher.

#include "records/RecordCode.h"
#include "records/Report.h"

#include <QString>

class ErrorReport : public Report
{
public:
    ErrorReport() = default;

    static constexpr quint8 Code = RecordCode::Error;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    void setErrorString(const QString& errorString);

    const QString& errorString() const;

private:
    QString m_errorString;
};
