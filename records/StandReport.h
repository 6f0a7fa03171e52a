#pragma once
// Verdict, text and measured resistance of one production-stand test.
// Filled by its worker thread, then handed over once to the main thread, which alone touches it from then on.

#include "records/RecordCode.h"
#include "records/Report.h"

#include <QString>

class StandReport : public Report
{
public:
    StandReport() = default;

    static constexpr quint8 Code = RecordCode::Stand;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    // Keeps ok and resistance: they stand until the test sets them.
    void reset() override;

    void setOk(bool ok);
    void setText(const QString& text);
    void setResistance(float resistance);

    bool ok() const;
    const QString& text() const;
    float resistance() const;

private:
    bool m_ok = false;
    QString m_text;
    float m_resistance = 0.0f;
};
