#pragma once
// One bridge measurement between the electrodes a and b.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

class HiddenTask : public Task
{
public:
    // Leaves the settings zero or false, a starting point for fromByteArray.
    HiddenTask() = default;
    HiddenTask(quint32 identifier, bool open, bool plus, quint8 aElectrode, quint8 bElectrode, quint16 pulseDuration,
        quint16 samples, float outputVoltage, float bridgeResistance, float targetResistance);

    static constexpr quint8 Code = RecordCode::Hidden;
    // Unlike FindTask, this class does not override timeout, so the behaviour of Task applies.
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;

    bool open() const;
    bool plus() const;
    quint8 aElectrode() const;
    quint8 bElectrode() const;
    quint16 pulseDuration() const;
    quint16 samples() const;
    float outputVoltage() const;
    float bridgeResistance() const;
    float targetResistance() const;

private:
    bool m_open = false;
    bool m_plus = false;
    quint8 m_aElectrode = 0;
    quint8 m_bElectrode = 0;
    quint16 m_pulseDuration = 0;
    quint16 m_samples = 0;
    float m_outputVoltage = 0.0f;
    float m_bridgeResistance = 0.0f;
    float m_targetResistance = 0.0f;
};
