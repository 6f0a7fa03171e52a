#pragma once
// One transmitter exercise or the reading of the receiver factors, chosen by ex.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

class EngineTask : public Task
{
public:
    // Any 32-bit value travels unchanged; values outside the table select no exercise.
    enum class Exercise : qint32 {
        RxInitialize = 0,
        TxPositive = 1,
        TxNegative = 2,
        TxStop = 3,
        TxToggle = 4,
        None = 5,
    };

    EngineTask() = default;
    EngineTask(quint32 identifier, Exercise ex, quint16 voltageIndex);

    static constexpr quint8 Code = RecordCode::Engine;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;

    Exercise ex() const;
    quint16 voltageIndex() const;

private:
    Exercise m_ex = Exercise::None;
    quint16 m_voltageIndex = 0;
};
