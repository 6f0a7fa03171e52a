#pragma once
// The production-stand worker: one of five tests of a switch module on hub 0, the module under test named
// by the task. A test that finds a fault reports it as a verdict; only module failures are errors.
// Built on the main thread, run on its own.

#include "hardware/Worker.h"
#include "records/StandReport.h"
#include "records/StandTask.h"
#include "steps/CommonSteps.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

class ReceiversData;

class StandThread : public Worker<CommonSteps, StandTask, StandReport>
{
    Q_OBJECT

public:
    StandThread(const StandTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;

    // Only the transmitter and the receivers of the main unit: the switches and the supply are the stand's.
    bool response();
    bool insCycle(quint16 voltageIndex, quint16 samples, float referenceResistance, float targetResistance,
                  quint16 duration, float& resistance);

    void quickTest(quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay, quint8 rows, quint16 time);
    void fullTest(quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay, quint8 rows, quint16 time);
    void multiTest(quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay, quint8 rows, quint16 time,
                   bool am);
    void insulationTest(quint8 hardwareIdentifier, quint8 firstRelay, quint8 lastRelay, quint16 time);
    void contactsTest(quint8 hardwareIdentifier, quint8 firstRelay, quint16 time, quint16 cycles);

private:
    // Per row receiver's channel, its average and whether it read wrongly.
    using Readings = QMap<quint8, QPair<float, bool>>;

    // The receivers that read the rows and those that stay off in the switch tests.
    struct Receivers
    {
        QSet<quint8> rows;
        QSet<quint8> others;
    };

    static Receivers receivers(quint8 rows);
    // The row receiver that reads row r, 0 for the current line.
    static quint8 expectedReceiver(quint8 row);

    // The receiver set-up and transmitter index before the steps of a switch test.
    bool prepareSwitchTest(const Receivers& receivers, quint8 hardwareIdentifier, quint16 time, bool ping,
                           bool settle);
    // Applies the configured relays, drives one pulse into the receivers' one sample and resets the relays.
    bool switchedPulse(quint8 hardwareIdentifier, ReceiversData& data, quint16 time, quint16 pause);
    // One reading of a switch test on the relays just configured: the receivers in lit must see the pulse,
    // every other row receiver must not. A wrong receiver writes the failure verdict under the header and
    // sets wrong; false only for a module failure.
    bool check(quint8 hardwareIdentifier, quint16 time, const QSet<quint8>& rowReceivers, const QSet<quint8>& lit,
               const QString& header, bool& wrong);
    // Relays first and second on every row, as the quick and multi-row tests set them.
    bool configureRows(quint8 hardwareIdentifier, quint8 rows, quint8 first, quint8 second, int offRow = -1);
    // The relay pair in the note, as bare relay numbers.
    static void note(quint8 a, quint8 b);
    void pass();
    QString failHeader(const QString& direction, int first, int second) const;

    const QString m_ok;
    const QString m_fail;
    const quint16 m_contactVoltageIndex;
    const quint16 m_insulationVoltageIndex;
    const quint16 m_insulationSamples;
    const float m_referenceResistance;
    const float m_insulationResistance;
    const quint16 m_insulationTime;
};
