#include "procedures/SpThread.h"

#include "procedures/SurveyRules.h"

#include "hardware/Assistant.h"
#include "hardware/ReceiversData.h"
#include "hardware/Settings.h"
#include "hardware/Support.h"
#include "steps/Pauses.h"

#include <QVector>

namespace {

using SurveyRules::Rule;
using SurveyRules::Subject;

const Rule TaskRows[] = {
    SurveyRules::ToolBoardOff,
    SurveyRules::ChannelsGiven,
};

// Checked for one channel at a time; firstViolation then adds the neighbour rows, so channel 3
// must share its M with channel 2's N and its N with channel 4's M, where those channels are
// requested.
const Rule ChannelRows[] = {
    SurveyRules::ChannelInRange,
    SurveyRules::ChannelOnce,
    SurveyRules::MHub,
    SurveyRules::MRelay,
    SurveyRules::NHub,
    SurveyRules::NRelay,
    // Only the electrode numbers are compared, not the hubs.
    {[](const Subject& s) { return s.m().electrode() != s.n().electrode(); },
     "channel == %1, mElectrode == %2, mElectrode == nElectrode",
     [](const Subject& s) { return TaskRules::arguments(s.channel, s.m().electrode()); }},
};

} // namespace

SpThread::SpThread(const SpTask& task, QObject* parent)
    : Worker(task, parent)
{
}

bool SpThread::validateTask()
{
    // Self-potential has no current electrodes, so an empty pair stands in for them; no row used
    // here reads it.
    return acceptTask(SurveyRules::firstViolation(TaskRows, ChannelRows, m_task.channelsMnHubsElectrodes(),
                                                  SurveyRules::Electrodes(), "SpThread"));
}

bool SpThread::procedure()
{
    // The first step that fails ends the chain, so sampling never starts on channels that were not
    // switched.
    return makeCheck() && makeInitAll() && makeSwRx() && makeSp() && makeInitAll();
}

bool SpThread::makeSwRx()
{
    return switchChannels(m_task.channelsMnHubsElectrodes()) && delay(Pauses::Switch) && apply();
}

bool SpThread::makeSp()
{
    const quint16 samples = Settings::instance()->selfPotentialSamples();
    const QSet<quint8> receivers = channelsReceivers(m_task.channelsMnHubsElectrodes());
    ReceiversData acquisition(receivers, samples);
    // Receivers that were told ROff need a moment before they sample again.
    if (!(rxSet(receivers, true) && (!Support::instance()->ROff() || delay(Pauses::Switch)) && rxStart(samples)
          && rxGet(acquisition, Assistant::measurementTimeout(samples), true)))
        return false;

    QMap<quint8, QVector<float>> channelsSamples;
    for (const quint8 receiver : qAsConst(receivers))
        channelsSamples.insert(Assistant::inputVoltageReceiverHardwareIdentifierToChannel(receiver),
                               acquisition.receiverData(receiver));
    m_report.setSamples(samples);
    m_report.setChannelsInputVoltageSamples(channelsSamples);
    return true;
}
