#pragma once
// Tasks that the tests of the task checks build, in-process and through the server alike: survey channels
// around A = 0:0 and B = 0:9, the texts of their refusals, and a settings task and a bridge task that pass
// unless a test changes a value.

#include "records/EriTask.h"
#include "records/HiddenTask.h"
#include "records/HubElectrode.h"
#include "records/SettingsTask.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QTest>

namespace TaskSamples {

using Electrodes = QPair<HubElectrode, HubElectrode>;
using Channels = QMap<quint8, Electrodes>;

inline HubElectrode at(quint8 hub, quint8 electrode)
{
    return HubElectrode(hub, electrode);
}

inline Electrodes pair(const HubElectrode& first, const HubElectrode& second)
{
    return Electrodes(first, second);
}

// A = 0:0, B = 0:9 unless the case says otherwise.
inline EriTask eri(const Channels& channels, const Electrodes& ab = pair(at(0, 0), at(0, 9)),
                   bool passAbElectrodes = false)
{
    return EriTask(7, ab, channels, passAbElectrodes);
}

inline QString eriText(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nEriThread::validateTask, ") + diagnostic;
}

inline QString spText(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nSpThread::validateTask, ") + diagnostic;
}

inline QString settingsText(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nSettingsThread::validateTask, ") + diagnostic;
}

// The twelve values of a settings task; the defaults pass.
struct Values
{
    float coefficientOfVariation = 0.1f;
    float maximumOutputPower = 2.0e8f;
    quint8 maximumStackings = 5;
    quint8 minimumStackings = 3;
    float outputVoltage = 100.0f;
    quint16 pauseDelay = 20;
    quint16 pauseSamples = 1;
    quint16 pulseDelay = 40;
    quint16 pulseSamples = 8;
    quint16 selfPotentialSamples = 5;
    bool sixtySamplesPerSecond = false;
    bool tempest = false;
};

inline SettingsTask settingsTask(quint32 identifier, const Values& v)
{
    return SettingsTask(identifier, v.coefficientOfVariation, v.maximumOutputPower, v.maximumStackings,
                        v.minimumStackings, v.outputVoltage, v.pauseDelay, v.pauseSamples, v.pulseDelay,
                        v.pulseSamples, v.selfPotentialSamples, v.sixtySamplesPerSecond, v.tempest);
}

template <typename Change>
Values with(Change change)
{
    Values values;
    change(values);
    return values;
}

inline QString resistanceText(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nResistanceThread::validateTask, ") + diagnostic;
}

inline QString hiddenText(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nHiddenThread::validateTask, ") + diagnostic;
}

// An open-mode bridge task that passes every rule, with identifier 7.
struct Bridge
{
    bool open = true;
    bool plus = false;
    quint8 a = 3;
    quint8 b = 8;
    quint16 pulseDuration = 100;
    quint16 samples = 2;
    float outputVoltage = 1000.0f;
    float bridgeResistance = 1000.0f;
    float targetResistance = 2000.0f;

    operator HiddenTask() const
    {
        return HiddenTask(7, open, plus, a, b, pulseDuration, samples, outputVoltage, bridgeResistance,
                          targetResistance);
    }
};

template <typename Change>
HiddenTask bridge(Change change)
{
    Bridge task;
    change(task);
    return task;
}

} // namespace TaskSamples

Q_DECLARE_METATYPE(TaskSamples::Values)

namespace TaskSamples {

// A row of a table of settings tasks (columns Values and diagnostic) that breaks several rules: the refusal
// names only the first rule checked.
inline void newFirstFailingSettingsRow()
{
    QTest::newRow("first rule that fails") << with([](Values& v) {
        v.maximumOutputPower = -1.0f;
        v.minimumStackings = 0;
        v.pulseSamples = 0;
        v.tempest = true;
    }) << QStringLiteral("maximumOutputPower == -1, maximumOutputPower <= 0.0f || maximumOutputPower > "
                         "Hardware::Transmitter::Limit::MaxPower");
}

} // namespace TaskSamples
