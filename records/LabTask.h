/*
 * Defines the record that asks for a laboratory test. A single flat set of parameters serves all
 * the tests, and the test number tells which one is meant. Objects start with defaults, are filled
 * by the long constructor or by fromByteArray, and are only read after that, since there are no
 * setters. The class does not override timeout, so the version inherited from Task applies.
 */
#pragma once
// One laboratory test, chosen by test, with its parameters.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

#include <QPair>
#include <QVector>

class LabTask : public Task
{
public:
    // Any 32-bit value travels unchanged; values outside the table select no test.
    enum class Test : qint32 {
        // Also the start value of m_test, so a default-constructed task selects no test until it
        // is decoded.
        None = 0,
        // The numbers themselves are sent: ModuleSwitchTest travels as the 32-bit value 3. Give a
        // new test an unused number and leave the others alone, or the two ends would disagree
        // about which test is meant.
        ModuleConnectionTest = 1,
        ModuleReceiverTest = 2,
        ModuleSwitchTest = 3,
        ModuleToggleTest = 4,
        SystemCableInsulationTest = 5,
        SystemCableIntegrityTest = 6,
        SystemContactTest = 7,
        SystemExtensionTest = 8,
        SystemFullSwitchTest = 9,
        SystemMultiHubSwitchTest = 10,
        SystemQuickSwitchTest = 11,
        SystemReceiverCalibrationTest = 12,
        SystemReceiverPolarityTest = 13,
        SystemSwitchRecoveryTest = 14,
        SystemTransmitterControllerTest = 15,
        SystemTransmitterTest = 16,
    };

    LabTask() = default;
    LabTask(quint32 identifier, Test test, const QVector<QPair<quint8, quint8>>& rowsRelays,
        const QVector<quint8>& rows, quint8 hub, quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay,
        quint16 cycles, quint16 pulse, quint16 pause, quint16 samples, quint16 voltageIndex, bool convert,
        bool positive, bool plus);

    // LabReport declares the same constant, 8, which pairs the reply with this task.
    static constexpr quint8 Code = RecordCode::Lab;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;

    Test test() const;
    // A vector rather than a map, so the pairs keep their order and the same row may occur more
    // than once.
    const QVector<QPair<quint8, quint8>>& rowsRelays() const;
    const QVector<quint8>& rows() const;
    quint8 hub() const;
    quint8 hardwareIdentifier() const;
    quint8 firstRelay() const;
    quint8 lastRelay() const;
    quint16 cycles() const;
    quint16 pulse() const;
    quint16 pause() const;
    quint16 samples() const;
    quint16 voltageIndex() const;
    bool convert() const;
    bool positive() const;
    bool plus() const;

private:
    Test m_test = Test::None;
    QVector<QPair<quint8, quint8>> m_rowsRelays;
    QVector<quint8> m_rows;
    quint8 m_hub = 0;
    quint8 m_hardwareIdentifier = 0;
    quint8 m_firstRelay = 0;
    quint8 m_lastRelay = 0;
    quint16 m_cycles = 0;
    quint16 m_pulse = 0;
    quint16 m_pause = 0;
    quint16 m_samples = 0;
    quint16 m_voltageIndex = 0;
    bool m_convert = false;
    // The one flag that starts as true; convert and plus start as false.
    bool m_positive = true;
    bool m_plus = false;
};
