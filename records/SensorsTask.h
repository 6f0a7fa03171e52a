#pragma once
// Asks for the supply readings of every hub.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

class SensorsTask : public Task
{
public:
    SensorsTask() = default;
    explicit SensorsTask(quint32 identifier);

    static constexpr quint8 Code = RecordCode::Sensors;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;
};
