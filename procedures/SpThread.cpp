#include "procedures/SpThread.h"

#include "procedures/TaskRules.h"

#include "hardware/Assistant.h"
#include "hardware/Hardware.h"
#include "hardware/ReceiversData.h"
#include "hardware/Settings.h"
#include "hardware/Support.h"
#include "hardware/ToolBoard.h"

#include <QVector>

#include <algorithm>

namespace {

using TaskRules::Channels;
using TaskRules::Electrodes;

constexpr quint16 SettlePause = 10;

// What a rule looks at: the channel map and, for the rules of one channel, that channel and its M and N.
struct Subject
{
    const Channels& channels;
    quint8 channel;
    Electrodes mn;

    const HubElectrode& m() const { return mn.first; }
    const HubElectrode& n() const { return mn.second; }
};

using TaskRules::Scope;
using Rule = TaskRules::Rule<Subject>;

const Rule Rules[] = {
    {Scope::Task, [](const Subject&) { return ToolBoard::on(); }, "ToolBoard::on()",
     [](const Subject&) { return QVector<int>{}; }},
    {Scope::Task, [](const Subject& s) { return s.channels.isEmpty(); }, "channelsMnHubsElectrodes.isEmpty()",
     [](const Subject&) { return QVector<int>{}; }},

    {Scope::Channel, [](const Subject& s) { return s.channel >= Hardware::Receiver::InputVoltage::Property::Channels; },
     "channel == %1, channel >= Hardware::Receiver::InputVoltage::Property::Channels",
     [](const Subject& s) { return QVector<int>{s.channel}; }},
    // A key repeated on the wire decodes into two entries; one of them would be checked and the other switched.
    {Scope::Channel, [](const Subject& s) { return s.channels.count(s.channel) > 1; },
     "channel == %1, channelsMnHubsElectrodes.count(channel) > 1",
     [](const Subject& s) { return QVector<int>{s.channel}; }},
    {Scope::Channel, [](const Subject& s) { return !Assistant::validateHub(s.m().hub()); },
     "channel == %1, mHub == %2, !Assistant::validateHub(mHub)",
     [](const Subject& s) { return QVector<int>{s.channel, s.m().hub()}; }},
    {Scope::Channel, [](const Subject& s) { return !Assistant::validateSwitchRelay(s.m().electrode()); },
     "channel == %1, mElectrode == %2, !Assistant::validateSwitchRelay(mElectrode)",
     [](const Subject& s) { return QVector<int>{s.channel, s.m().electrode()}; }},
    {Scope::Channel, [](const Subject& s) { return !Assistant::validateHub(s.n().hub()); },
     "channel == %1, nHub == %2, !Assistant::validateHub(nHub)",
     [](const Subject& s) { return QVector<int>{s.channel, s.n().hub()}; }},
    {Scope::Channel, [](const Subject& s) { return !Assistant::validateSwitchRelay(s.n().electrode()); },
     "channel == %1, nElectrode == %2, !Assistant::validateSwitchRelay(nElectrode)",
     [](const Subject& s) { return QVector<int>{s.channel, s.n().electrode()}; }},
    // Only the electrode numbers are compared, not the hubs.
    {Scope::Channel, [](const Subject& s) { return s.m().electrode() == s.n().electrode(); },
     "channel == %1, mElectrode == %2, mElectrode == nElectrode",
     [](const Subject& s) { return QVector<int>{s.channel, s.m().electrode()}; }},

    {Scope::OddChannel,
     [](const Subject& s) {
         return s.channels.contains(s.channel - 1) && s.channels.value(s.channel - 1).second != s.m();
     },
     "channel == %1, leftN == %2:%3, channelM == %4:%5, leftN != channelM",
     [](const Subject& s) {
         const HubElectrode leftN = s.channels.value(s.channel - 1).second;
         return QVector<int>{s.channel, leftN.hub(), leftN.electrode(), s.m().hub(), s.m().electrode()};
     }},
    {Scope::OddChannel,
     [](const Subject& s) {
         return s.channels.contains(s.channel + 1) && s.channels.value(s.channel + 1).first != s.n();
     },
     "channel == %1, rightM == %2:%3, channelN == %4:%5, rightM != channelN",
     [](const Subject& s) {
         const HubElectrode rightM = s.channels.value(s.channel + 1).first;
         return QVector<int>{s.channel, rightM.hub(), rightM.electrode(), s.n().hub(), s.n().electrode()};
     }},
};

} // namespace

SpThread::SpThread(const SpTask& task, QObject* parent)
    : UsualThread(parent)
    , m_task(task)
{
    m_report.setIdentifier(m_task.identifier());
}

Report& SpThread::report()
{
    return m_report;
}

bool SpThread::validateTask()
{
    const Channels& channels = m_task.channelsMnHubsElectrodes();
    const QString diagnostic = TaskRules::firstViolation(
        Rules, channels, [&](quint8 channel, const Electrodes& mn) { return Subject{channels, channel, mn}; }, "SpThread");
    if (diagnostic.isNull())
        return true;
    m_error = Hardware::ServerSide::Error::InvalidTask() + QLatin1Char('\n') + diagnostic;
    return false;
}

bool SpThread::procedure()
{
    return makeCheck() && makeInitAll() && makeSwRx() && makeSp() && makeInitAll();
}

bool SpThread::makeSwRx()
{
    return switchChannels(m_task.channelsMnHubsElectrodes()) && delay(SettlePause) && apply();
}

bool SpThread::makeSp()
{
    const quint16 samples = Settings::instance()->selfPotentialSamples();
    QSet<quint8> receivers;
    const QList<quint8> channels = m_task.channelsMnHubsElectrodes().keys();
    for (const quint8 channel : channels)
        receivers.insert(Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers[channel]);
    ReceiversData acquisition(receivers, samples);
    // Receivers that were told ROff need a moment before they sample again.
    if (!(rxSet(receivers, true) && (!Support::instance()->ROff() || delay(SettlePause)) && rxStart(samples)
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
