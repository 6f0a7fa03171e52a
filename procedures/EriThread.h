#pragma once
// The resistivity imaging worker: checks the task, switches A-B and the receiver channels, sets the transmitter
// from two test pulses and stacks half-cycles until the estimates settle. Built on the main thread, run on its own.

#include "hardware/Worker.h"
#include "records/EriReport.h"
#include "records/EriTask.h"
#include "steps/CommonSteps.h"

#include <QMap>
#include <QSet>
#include <QVector>

class QElapsedTimer;

class EriThread : public Worker<CommonSteps, EriTask, EriReport>
{
    Q_OBJECT

public:
    EriThread(const EriTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;

    bool makeSwRx();
    bool makeTxSet(quint16& voltageIndex);
    bool makeRxSet();
    // Half-cycles of alternating pulses until the estimates settle or the stackings run out, into the report.
    bool makeCycles(quint16 voltageIndex);

    // The built-in transmitter, or the external one through the transmitter controller.
    bool txtc(quint16 voltageIndex);
    bool positive();
    bool negative();
    bool stop();
    bool discharge();

    // So that a time stamp can stand in a chain of steps.
    static bool addTimeStamp(QVector<unsigned int>& timeStamps, unsigned int timeStamp);
    // The index for the requested output voltage on a load of that resistance, within the current and power limits.
    static quint16 voltageIndex(float resistance, float outputVoltage, float maximumOutputPower);

    // Input-voltage receiver to channel. Filled by the first constructor, on the main thread before any worker
    // runs, and only read from then on: no lock.
    static QMap<quint8, quint8> m_inputVoltageReceiversHardwareIdentifiersChannels;

private:
    struct Cycles;
    // One pulse with its pause, read and averaged.
    bool halfCycle(Cycles& cycles, int n, const QElapsedTimer& clock);
    // The estimates of half-cycle n from its two before; the largest coefficient of variation among them.
    static float estimate(Cycles& cycles, int n);
    void reportCycles(const Cycles& cycles, int halfCycles);
    // The four checks of every half-cycle from the third on, against its output current estimate.
    bool checkHalfCycle(int n, float outputCurrent, float outputVoltage);

    bool m_tempest = false;
};
