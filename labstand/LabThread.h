#pragma once
// The laboratory worker: one of sixteen tests of the instrument and its modules, chosen by the task, with a
// verdict, samples and a text as its report. Built on the main thread, run on its own.

#include "hardware/Worker.h"
#include "records/LabReport.h"
#include "records/LabTask.h"
#include "steps/CommonSteps.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

class ReceiversData;

class LabThread : public Worker<CommonSteps, LabTask, LabReport>
{
    Q_OBJECT

public:
    LabThread(const LabTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;

private:
    using RowsRelays = QVector<QPair<quint8, quint8>>;
    // Per channel of a row receiver: its average in mV and whether it is bad.
    using Readings = QMap<quint8, QPair<float, bool>>;

    void moduleConnectionTest(quint16 cycles, bool convert);
    void moduleReceiverTest(quint8 hardwareIdentifier, quint16 samples, bool convert);
    void moduleSwitchTest(quint8 hub, quint8 hardwareIdentifier, const RowsRelays& rowsRelays,
                          const QVector<quint8>& rows);
    void moduleToggleTest(quint8 hub, quint8 hardwareIdentifier, quint16 cycles);
    void systemCableInsulationTest(quint8 hub, quint8 firstRelay, quint8 lastRelay, quint16 samples,
                                   quint16 voltageIndex);
    void systemCableIntegrityTest(quint8 hub, quint8 firstRelay, quint8 lastRelay);
    void systemContactTest(quint8 hub, quint8 firstRelay, quint16 voltageIndex, quint16 cycles);
    void systemExtensionTest();
    void systemFullSwitchTest(quint8 hub, quint8 firstRelay, quint8 lastRelay, quint16 cycles);
    void systemMultiHubSwitchTest(quint8 hub, quint16 cycles);
    void systemQuickSwitchTest(quint8 hub, quint8 firstRelay, quint8 lastRelay, quint16 cycles);
    void systemReceiverCalibrationTest(quint16 samples, quint16 voltageIndex);
    void systemReceiverPolarityTest();
    void systemSwitchRecoveryTest(quint8 hub, quint16 cycles);
    void systemTransmitterControllerTest(bool positive, quint16 pulse, quint16 pause, quint16 cycles);
    void systemTransmitterTest(bool positive, quint16 pulse, quint16 pause, quint16 voltageIndex, quint16 cycles);

    // Tests 15 and 16 differ only in what drives the output and where its voltage comes from.
    void transmitterRun(bool controller, bool positive, quint16 pulse, quint16 pause, quint16 voltageIndex,
                        quint16 cycles);
    // Tests 9 and 11: the preparation, then the pairs of every cycle forward and backward.
    void switchTest(bool full, quint8 hub, quint8 firstRelay, quint8 lastRelay, quint16 cycles);

    // Shared steps.
    bool probePulse(ReceiversData& data);
    bool switchedProbe(quint8 hub, ReceiversData& data);
    // The relay pair in the note, its positions as the hub count writes them.
    static void setNote(quint8 hub, quint8 a, quint8 b);
    // The test passed, with the verdict word alone.
    void pass();
    // After a failed step with the output possibly on: stops and discharges the transmitter and opens the
    // hub's relays, keeping the text of the step that failed.
    void switchOff(quint8 hub);
    // The verdict word of ok in front of the collected lines.
    QString verdict(bool ok, const QString& lines) const;
    QString receiverLines(const Readings& readings) const;

    const QString m_ok;
    const QString m_fail;
};
