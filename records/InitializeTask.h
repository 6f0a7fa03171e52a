#pragma once
// Initialisation: the locale of the user texts and the receiver factors to store, by hardware identifier.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

#include <QMap>

class InitializeTask : public Task
{
public:
    InitializeTask() = default;
    InitializeTask(quint32 identifier, quint8 locale, bool resetAssignedFactors,
        const QMap<quint8, float>& hardwareIdentifiersAssignedFactors);

    static constexpr quint8 Code = RecordCode::Initialize;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    quint8 locale() const;
    bool resetAssignedFactors() const;
    const QMap<quint8, float>& hardwareIdentifiersAssignedFactors() const;

private:
    quint8 m_locale = 0;
    bool m_resetAssignedFactors = false;
    QMap<quint8, float> m_hardwareIdentifiersAssignedFactors;
};
