#pragma once
// Verdict, measured values and text of one laboratory test.
// Filled by its worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/RecordCode.h"
#include "records/Report.h"

#include <QString>
#include <QVector>

class LabReport : public Report
{
public:
    LabReport() = default;

    static constexpr quint8 Code = RecordCode::Lab;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    // Keeps ok: they stand until the test sets them.
    void reset() override;

    void setOk(bool ok);
    void setSamples(const QVector<float>& samples);
    void setText(const QString& text);

    bool ok() const;
    const QVector<float>& samples() const;
    const QString& text() const;

private:
    bool m_ok = false;
    QVector<float> m_samples;
    QString m_text;
};
