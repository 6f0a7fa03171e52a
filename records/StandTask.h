#pragma once
// One production-stand test, chosen by test, with its parameters.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

class StandTask : public Task
{
public:
    // Any 32-bit value travels unchanged; values outside the table select no test.
    enum class Test : qint32 {
        None = 0,
        QuickTest = 1,
        FullTest = 2,
        MultiTest = 3,
        InsulationTest = 4,
        ContactsTest = 5,
    };

    StandTask() = default;
    StandTask(quint32 identifier, Test test, quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay,
        quint8 rows, quint16 time, quint16 cycles, bool am);

    static constexpr quint8 Code = RecordCode::Stand;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;

    Test test() const;
    quint8 hardwareIdentifier() const;
    quint8 firstRelay() const;
    quint8 lastRelay() const;
    quint8 rows() const;
    quint16 time() const;
    quint16 cycles() const;
    bool am() const;

private:
    Test m_test = Test::None;
    quint8 m_hardwareIdentifier = 0;
    quint8 m_firstRelay = 0;
    quint8 m_lastRelay = 0;
    quint8 m_rows = 0;
    quint16 m_time = 0;
    quint16 m_cycles = 0;
    bool m_am = false;
};
