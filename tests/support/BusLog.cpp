/*
 * Turns the simulator's received frames and the server's log lines into text and number lists that
 * a test can compare directly. commands() filters the received frames for the voltage indexes, the
 * arrival times and the polling in waitForCommand(), while storyLine() words them for the stories
 * and gaps. The step builders write their lines in the form of storyLine(), so followsSteps() can
 * match frames and steps as plain strings before it checks the pauses. Renumbering lasts for one
 * call, so renumbered identifiers relate lines within one list, not across two.
 */
#include "BusLog.h"

#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace BusLog {

namespace {

// Numbers command identifiers in order of first appearance; the recovery's own stays as it is.
class Renumbering
{
public:
    // The next number is the count of identifiers known so far plus one: 0x37, 0x38, 0x37 become
    // 1, 2, 1. One object must therefore serve a whole list.
    quint8 operator()(quint8 identifier)
    {
        if (identifier == RecoveryIdentifier)
            return identifier;
        auto known = m_numbers.constFind(identifier);
        if (known == m_numbers.cend())
            known = m_numbers.insert(identifier, quint8(m_numbers.size() + 1));
        return *known;
    }

private:
    QMap<quint8, quint8> m_numbers;
};

QString hexByte(quint8 byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
}

// With a null renumbering the bytes are shown as received. Otherwise byte 1 is replaced, but only
// for a known command that carries an identifier; elsewhere that byte is data and must stay.
QString frameText(const SimFrame& frame, Renumbering* renumbering)
{
    QByteArray payload = frame.payload();
    if (renumbering != nullptr && payload.size() > 1) {
        const SimCodes::Exchange* exchange = SimCodes::exchange(quint8(payload.at(0)));
        if (exchange != nullptr && exchange->identified)
            payload[1] = char((*renumbering)(quint8(payload.at(1))));
    }
    QString text = QString::number(frame.frameId()) + QLatin1Char(':');
    for (const char byte : payload)
        text += QLatin1Char(' ') + hexByte(quint8(byte));
    return text;
}

} // namespace

bool isRecovery(const SimFrame& frame)
{
    const QByteArray data = frame.payload();
    // Handled first because this broadcast has no identifier to test. The payload must be the
    // single RStop byte; any other broadcast is not taken for the recovery's.
    if (frame.frameId() == SimCodes::Identifier::Broadcast)
        return data == QByteArray(1, char(SimCodes::Command::RStop));
    return data.size() >= 2 && quint8(data.at(1)) == RecoveryIdentifier;
}

// True for an empty list as well, so a caller that expects recovery frames must also check that
// there are some.
bool recoveryOnly(const QList<SimFrame>& frames)
{
    return std::all_of(frames.cbegin(), frames.cend(), isRecovery);
}

QString commandName(const SimFrame& frame)
{
    const QByteArray data = frame.payload();
    const SimCodes::Exchange* exchange = data.isEmpty() ? nullptr : SimCodes::exchange(quint8(data.at(0)));
    return exchange != nullptr ? QLatin1String(exchange->name) : QStringLiteral("?");
}

QStringList commandNames(const QList<SimFrame>& frames)
{
    QStringList names;
    for (const SimFrame& frame : frames)
        names.append(commandName(frame));
    return names;
}

QList<SimFrame> commands(const ModuleSim& sim, quint32 frameId, quint8 code)
{
    QList<SimFrame> frames;
    for (const SimFrame& frame : sim.received()) {
        if (frame.frameId() == frameId && !frame.payload().isEmpty() && quint8(frame.payload().at(0)) == code)
            frames.append(frame);
    }
    return frames;
}

QList<SimFrame> beforeRecovery(const ModuleSim& sim)
{
    // A worker's frames all go out before the recovery that its failure starts, whose first command
    // carries the recovery's identifier (its receiver broadcast carries none).
    QList<SimFrame> frames;
    // Cuts at the identifier and not by isRecovery(), so a stop broadcast ahead of the first
    // identified recovery command stays in the list.
    for (const SimFrame& frame : sim.received()) {
        const QByteArray data = frame.payload();
        if (data.size() >= 2 && quint8(data.at(1)) == RecoveryIdentifier)
            break;
        frames.append(frame);
    }
    return frames;
}

QList<int> voltageIndexes(const ModuleSim& sim)
{
    QList<int> indexes;
    for (const SimFrame& frame : commands(sim, SimCodes::Identifier::Transmitter, SimCodes::Command::TSet)) {
        const QByteArray data = frame.payload();
        // Code, identifier, high byte, low byte: data bytes 01 2c give 300. A TSet of another
        // length is passed over.
        if (data.size() == 4)
            indexes.append(quint8(data.at(2)) << 8 | quint8(data.at(3)));
    }
    return indexes;
}

QStringList words(const QList<SimFrame>& frames)
{
    QStringList result;
    for (const SimFrame& frame : frames) {
        const QByteArray data = frame.payload();
        QString word = QString::number(frame.frameId()) + QLatin1Char(':')
                       + (data.isEmpty() ? QString() : QString::number(quint8(data.at(0))));
        // Starts at 2, so byte 1 is left out whatever the command: payload 20 05 01 2c to
        // identifier 1 gives "1:32/1/44".
        for (int i = 2; i < data.size(); ++i)
            word += QLatin1Char('/') + QString::number(quint8(data.at(i)));
        result.append(word);
    }
    return result;
}

Steps inOrder(const QStringList& lines)
{
    Steps steps;
    for (const QString& one : lines)
        steps.append(Step{{one}, 0});
    return steps;
}

Step each(const QList<int>& modules, const QString& command, double pause)
{
    Step step{{}, pause};
    for (const int module : modules)
        step.lines.append(QStringLiteral("%1 %2").arg(module).arg(command));
    return step;
}

// An input-voltage receiver adds two lines to the step, RSet 1 with ROff 0 or RSet 0 with ROff 1.
// followsSteps() accepts them in either order, so their sequence is not checked.
Step receiversSet(const QList<int>& receivers, bool on, double pause)
{
    Step step{{}, pause};
    for (const int receiver : receivers) {
        step.lines.append(QStringLiteral("%1 RSet %2").arg(receiver).arg(on ? 1 : 0));
        if (receiver >= SimCodes::Identifier::FirstInputVoltageReceiver)
            step.lines.append(QStringLiteral("%1 ROff %2").arg(receiver).arg(on ? 0 : 1));
    }
    return step;
}

Step switches(const QString& command, double pause)
{
    return each({2, 3}, command, pause);
}

// Relay 24 still goes to module 2 and relay 25 to module 3; the relay number itself is not
// shifted.
QString configure(int row, int relay)
{
    return QStringLiteral("%1 SCfg %2 %3").arg(relay < 25 ? 2 : 3).arg(row).arg(relay);
}

// Split into two decimal bytes as storyLine() prints them: 300 gives "1 TSet 1 44".
QString voltageIndex(int index)
{
    return QStringLiteral("1 TSet %1 %2").arg(index >> 8).arg(index & 0xFF);
}

// The sample count is split the same way: 1000 gives "255 RStart 3 232".
QString start(int samples)
{
    return QStringLiteral("255 RStart %1 %2").arg(samples >> 8).arg(samples & 0xFF);
}

// The on-time is the gap from the output command to the start broadcast. SampleWait leaves the gap
// from start to stop unchecked, and the last pause counts only if another step follows.
Steps pulse(const QString& output, int samples, double onTime, double after)
{
    return {Step{{"1 " + output}, onTime}, Step{{start(samples)}, SampleWait}, Step{{"1 TStop"}, 0},
            Step{{"1 TDischarge"}, after}};
}

// Works in two passes: first the lines, then the gaps. The second may index frames by the steps'
// positions only because the first has shown that both have the same number of lines.
bool followsSteps(const QList<SimFrame>& frames, const Steps& steps)
{
    // Tolerances in ms: a pause of 40 accepts gaps from 39 up to, but not including, 55.
    constexpr double Early = 1;
    constexpr double Late = 15;
    // The frames in the steps' own order wherever a step's frames are the step's lines in another order,
    // so that one comparison of the lines shows the first difference.
    QStringList expected;
    QStringList actual;
    QList<int> lastOfStep;
    int next = 0;
    for (const Step& step : steps) {
        QStringList taken;
        for (int i = next; i < next + step.lines.size() && i < frames.size(); ++i)
            taken.append(storyLine(frames[i]));
        QStringList sortedTaken = taken;
        QStringList sortedLines = step.lines;
        sortedTaken.sort();
        sortedLines.sort();
        expected += step.lines;
        // A step whose frames match in some order is entered in the step's own order; otherwise
        // the frames stay as they came, so the comparison below stops at a real difference.
        actual += sortedTaken == sortedLines ? step.lines : taken;
        next += step.lines.size();
        // For a step without lines this is the index before its first frame, which the timing pass
        // recognises by last < first.
        lastOfStep.append(next - 1);
    }
    // Surplus frames are added too, so that extra traffic after the last step fails the
    // comparison.
    for (int i = next; i < frames.size(); ++i)
        actual.append(storyLine(frames[i]));
    if (actual != expected) {
        int i = 0;
        while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
            ++i;
        QTest::qFail(qPrintable(QStringLiteral("frame %1 of %2 is \"%3\", the steps have \"%4\" of %5")
                                    .arg(i)
                                    .arg(actual.size())
                                    .arg(i < actual.size() ? actual[i] : QStringLiteral("(none)"))
                                    .arg(i < expected.size() ? expected[i] : QStringLiteral("(none)"))
                                    .arg(expected.size())),
                     __FILE__, __LINE__);
        return false;
    }

    // The next first frame is taken from the current step before s advances; the order of the two
    // expressions matters.
    for (int s = 0, first = 0; s < steps.size(); first = lastOfStep[s] + 1, ++s) {
        const int last = lastOfStep[s];
        for (int i = first; i < last; ++i) {
            const double gap = frames[i + 1].time - frames[i].time;
            if (gap >= Late) {
                QTest::qFail(qPrintable(QStringLiteral("%1 ms from frame %2 (%3) to the next, within one step")
                                            .arg(gap, 0, 'f', 3).arg(i).arg(actual[i])),
                             __FILE__, __LINE__);
                return false;
            }
        }
        const double pause = steps[s].pause;
        // There is no gap to measure after the last step, for a step without frames, when no frame
        // follows, or when the step waits for samples.
        if (s + 1 == steps.size() || last < first || last + 1 >= frames.size() || pause == SampleWait)
            continue;
        const double gap = frames[last + 1].time - frames[last].time;
        if (gap < pause - Early || gap >= pause + Late) {
            QTest::qFail(qPrintable(QStringLiteral("%1 ms from frame %2 (%3) to the next, for a pause of %4 ms")
                                        .arg(gap, 0, 'f', 3).arg(last).arg(actual[last]).arg(pause)),
                         __FILE__, __LINE__);
            return false;
        }
    }
    return true;
}

// Filters the whole log again at each poll, so frames that arrived before the call count too. k
// must be at least 1, as it is used as k - 1 for the index.
SimFrame waitForCommand(ModuleSim& sim, quint32 frameId, quint8 code, int k, int timeout)
{
    QList<SimFrame> frames;
    const bool arrived = QTest::qWaitFor(
        [&] {
            frames = commands(sim, frameId, code);
            return frames.size() >= k;
        },
        timeout);
    return arrived ? frames.at(k - 1) : SimFrame();
}

QStringList frames(const QList<SimFrame>& frames)
{
    QStringList result;
    for (const SimFrame& frame : frames)
        result.append(frameText(frame, nullptr));
    return result;
}

QStringList renumberedFrames(const QList<SimFrame>& frames)
{
    Renumbering renumbering;
    QStringList result;
    for (const SimFrame& frame : frames)
        result.append(frameText(frame, &renumbering));
    return result;
}

QStringList withoutTimeStamps(const QStringList& lines)
{
    // Seven characters of stamp and one space, which is why mid(8) below removes exactly the
    // column.
    static const QRegularExpression stamp(QStringLiteral("^[ 0-9]{6}[0-9] "));
    QStringList result;
    for (const QString& line : lines)
        result.append(stamp.match(line).hasMatch() ? line.mid(8) : line);
    return result;
}

QStringList renumberedLog(const QStringList& lines)
{
    // "| o | [1]TX   | Ping         | 0x01 | ...": the fourth column holds the identifier, or "-".
    static const QRegularExpression column(QStringLiteral("^(\\| [io] \\|[^|]*\\|[^|]*\\| 0x)([0-9a-f]{2})( \\|.*)$"));
    Renumbering renumbering;
    QStringList result;
    for (const QString& line : withoutTimeStamps(lines)) {
        const QRegularExpressionMatch match = column.match(line);
        if (!match.hasMatch()) {
            result.append(line);
            continue;
        }
        const quint8 number = renumbering(quint8(match.captured(2).toUInt(nullptr, 16)));
        result.append(match.captured(1) + hexByte(number) + match.captured(3));
    }
    return result;
}


QString storyLine(const SimFrame& frame)
{
    const QByteArray payload = frame.payload();
    const SimCodes::Exchange* exchange = payload.isEmpty() ? nullptr : SimCodes::exchange(quint8(payload.at(0)));
    QStringList words{QString::number(frame.frameId()), commandName(frame)};
    // Data starts after the identifier if the command has one, else right after the code. An
    // unknown code counts as having none, so its byte 1 is shown.
    const int first = exchange != nullptr && exchange->identified ? 2 : 1;
    for (int i = first; i < payload.size(); ++i)
        words.append(QString::number(quint8(payload.at(i))));
    return words.join(QLatin1Char(' '));
}

QList<QPair<double, QString>> timedStory(const ModuleSim& sim, const QSet<quint8>& modules)
{
    QList<QPair<double, QString>> lines;
    for (const SimFrame& frame : sim.received()) {
        // The range is checked before narrowing, as frame identifier 258 would otherwise pass for
        // module 2.
        if (frame.frameId() < 256 && modules.contains(quint8(frame.frameId())))
            lines.append({frame.time, storyLine(frame)});
    }
    return lines;
}

QStringList story(const ModuleSim& sim, const QSet<quint8>& modules)
{
    QStringList lines;
    for (const auto& entry : timedStory(sim, modules))
        lines.append(entry.second);
    return lines;
}

// Measures to the next frame addressed to the given modules; traffic to others in between is not
// seen. A match on the last frame has no successor and gives no gap.
QList<double> gapsAfter(const ModuleSim& sim, const QSet<quint8>& modules, const QString& line)
{
    const auto story = timedStory(sim, modules);
    QList<double> gaps;
    for (int i = 0; i + 1 < story.size(); ++i) {
        if (story[i].second == line)
            gaps.append(story[i + 1].first - story[i].first);
    }
    return gaps;
}

QList<double> times(const ModuleSim& sim, quint32 frameId, quint8 code)
{
    QList<double> result;
    for (const SimFrame& frame : commands(sim, frameId, code))
        result.append(frame.time);
    return result;
}

bool within(const QList<double>& gaps, double least, double most)
{
    for (const double gap : gaps) {
        if (gap < least || gap >= most) {
            qWarning("gap of %.3f ms outside [%.0f, %.0f)", gap, least, most);
            return false;
        }
    }
    // An empty list fails, so a check cannot pass merely because the line it looks for never
    // occurred.
    return !gaps.isEmpty();
}

} // namespace BusLog
