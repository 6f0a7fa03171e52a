#pragma once
// The task rules that resistivity imaging and self-potential share: what their rows look at, the row
// helpers for hub, relay and electrode rows, the rows both tables hold, and the walk over the task,
// channel and neighbour rows. Stateless; any thread.

#include "hardware/Assistant.h"
#include "hardware/Hardware.h"
#include "hardware/TaskRules.h"
#include "hardware/ToolBoard.h"
#include "records/HubElectrode.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <algorithm>
#include <cstddef>

namespace SurveyRules {

using Electrodes = QPair<HubElectrode, HubElectrode>;
using Channels = QMap<quint8, Electrodes>;

// What a row looks at: the task's channels and current electrodes (none for self-potential) and, for the
// rows of one channel, that channel and its M and N.
struct Subject
{
    const Channels& channels;
    Electrodes ab;
    quint8 channel;
    Electrodes mn;

    const HubElectrode& a() const { return ab.first; }
    const HubElectrode& b() const { return ab.second; }
    const HubElectrode& m() const { return mn.first; }
    const HubElectrode& n() const { return mn.second; }
};

using Rule = TaskRules::Rule<Subject>;
using TaskRules::arguments;

// Row helpers for one electrode position, named by its accessor. The arguments of a task row are the
// position's own values; those of a channel row start with the channel.
using Position = const HubElectrode& (Subject::*)() const;

template <Position p>
constexpr Rule taskHub(const char* diagnostic)
{
    return {[](const Subject& s) { return Assistant::validateHub((s.*p)().hub()); }, diagnostic,
            [](const Subject& s) { return arguments((s.*p)().hub()); }};
}

template <Position p>
constexpr Rule taskRelay(const char* diagnostic)
{
    return {[](const Subject& s) { return Assistant::validateSwitchRelay((s.*p)().electrode()); }, diagnostic,
            [](const Subject& s) { return arguments((s.*p)().electrode()); }};
}

template <Position p>
constexpr Rule channelHub(const char* diagnostic)
{
    return {[](const Subject& s) { return Assistant::validateHub((s.*p)().hub()); }, diagnostic,
            [](const Subject& s) { return arguments(s.channel, (s.*p)().hub()); }};
}

template <Position p>
constexpr Rule channelRelay(const char* diagnostic)
{
    return {[](const Subject& s) { return Assistant::validateSwitchRelay((s.*p)().electrode()); }, diagnostic,
            [](const Subject& s) { return arguments(s.channel, (s.*p)().electrode()); }};
}

// The channel's electrode p stands elsewhere than q; the arguments are the channel and p's hub and electrode.
template <Position p, Position q>
constexpr Rule channelElectrodes(const char* diagnostic)
{
    return {[](const Subject& s) { return (s.*p)() != (s.*q)(); }, diagnostic,
            [](const Subject& s) { return arguments(s.channel, (s.*p)().hub(), (s.*p)().electrode()); }};
}

inline bool toolBoardOff(const Subject&)
{
    return !ToolBoard::on();
}

inline bool channelsGiven(const Subject& s)
{
    return !s.channels.isEmpty();
}

inline bool channelInRange(const Subject& s)
{
    return s.channel < Hardware::Receiver::InputVoltage::Property::Channels;
}

// A key repeated on the wire decodes into two entries; one of them would be checked and the other switched.
inline bool channelOnce(const Subject& s)
{
    return s.channels.count(s.channel) <= 1;
}

inline TaskRules::Arguments channelArgument(const Subject& s)
{
    return arguments(s.channel);
}

// Rows both tables hold.
inline constexpr Rule ToolBoardOff{toolBoardOff, "ToolBoard::on()"};
inline constexpr Rule ChannelsGiven{channelsGiven, "channelsMnHubsElectrodes.isEmpty()"};
inline constexpr Rule ChannelInRange{channelInRange,
                                     "channel == %1, channel >= Hardware::Receiver::InputVoltage::Property::Channels",
                                     channelArgument};
inline constexpr Rule ChannelOnce{channelOnce, "channel == %1, channelsMnHubsElectrodes.count(channel) > 1",
                                  channelArgument};
inline constexpr Rule MHub = channelHub<&Subject::m>("channel == %1, mHub == %2, !Assistant::validateHub(mHub)");
inline constexpr Rule NHub = channelHub<&Subject::n>("channel == %1, nHub == %2, !Assistant::validateHub(nHub)");
inline constexpr Rule MRelay =
    channelRelay<&Subject::m>("channel == %1, mElectrode == %2, !Assistant::validateSwitchRelay(mElectrode)");
inline constexpr Rule NRelay =
    channelRelay<&Subject::n>("channel == %1, nElectrode == %2, !Assistant::validateSwitchRelay(nElectrode)");

// An odd channel shares its M with the N of the channel below and its N with the M of the channel above.
inline bool leftNeighbour(const Subject& s)
{
    return !s.channels.contains(s.channel - 1) || s.channels.value(s.channel - 1).second == s.m();
}

inline bool rightNeighbour(const Subject& s)
{
    return !s.channels.contains(s.channel + 1) || s.channels.value(s.channel + 1).first == s.n();
}

inline TaskRules::Arguments leftNeighbourArguments(const Subject& s)
{
    const HubElectrode leftN = s.channels.value(s.channel - 1).second;
    return arguments(s.channel, leftN.hub(), leftN.electrode(), s.m().hub(), s.m().electrode());
}

inline TaskRules::Arguments rightNeighbourArguments(const Subject& s)
{
    const HubElectrode rightM = s.channels.value(s.channel + 1).first;
    return arguments(s.channel, rightM.hub(), rightM.electrode(), s.n().hub(), s.n().electrode());
}

inline constexpr Rule NeighbourRules[] = {
    {leftNeighbour, "channel == %1, leftN == %2:%3, channelM == %4:%5, leftN != channelM", leftNeighbourArguments},
    {rightNeighbour, "channel == %1, rightM == %2:%3, channelN == %4:%5, rightM != channelN", rightNeighbourArguments},
};

// The first broken row over the whole task: the task rows; then the channel rows for one channel after the
// other; then, once every channel has passed, the neighbour rows for the odd channels. Its diagnostic
// follows "<className>::validateTask, "; a null text when every row holds.
template <std::size_t T, std::size_t C>
QString firstViolation(const Rule (&taskRules)[T], const Rule (&channelRules)[C], const Channels& channels,
                       const Electrodes& ab, const char* className)
{
    QString diagnostic;
    const auto check = [&](const auto& rules, quint8 channel, const Electrodes& mn) {
        const QString broken = TaskRules::violation(rules, Subject{channels, ab, channel, mn});
        if (!broken.isNull())
            diagnostic = QLatin1String(className) + QStringLiteral("::validateTask, ") + broken;
    };
    check(taskRules, 0, Electrodes());
    // Keys come sorted; a key repeated on the wire comes more than once.
    QList<quint8> requested = channels.keys();
    requested.erase(std::unique(requested.begin(), requested.end()), requested.end());
    for (auto channel = requested.cbegin(); diagnostic.isNull() && channel != requested.cend(); ++channel)
        check(channelRules, *channel, channels.value(*channel));
    for (auto channel = requested.cbegin(); diagnostic.isNull() && channel != requested.cend(); ++channel) {
        if (*channel % 2 == 1)
            check(NeighbourRules, *channel, channels.value(*channel));
    }
    return diagnostic;
}

} // namespace SurveyRules
