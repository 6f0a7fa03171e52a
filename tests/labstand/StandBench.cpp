/*
 * Starts the simulator and then the server, puts stand tasks to the server and turns the frames
 * the simulator received into text and times. The calls build on one another: start, prepare, run,
 * and then the queries, which read the simulator's log. story and gapsAfter both go through
 * timedStory, which picks the frames by module and has line word each one, so a change of wording
 * there reaches them both.
 */
#include "StandBench.h"

#include "BusLog.h"


namespace {

constexpr quint8 OutputCurrentReceiver = 4;
constexpr quint8 Transmitter = 1;
constexpr quint8 Broadcast = 255;

QString line(const SimFrame& frame)
{
    const QByteArray payload = frame.payload();
    const SimCodes::Exchange* exchange = payload.isEmpty() ? nullptr : SimCodes::exchange(quint8(payload.at(0)));
    QStringList words{QString::number(frame.frameId()), BusLog::commandName(frame)};
    // Data begins after the code in byte 0, or after the identifier in byte 1 if the exchange
    // carries one. An empty payload gives no data words.
    const int first = exchange != nullptr && exchange->identified ? 2 : 1;
    for (int i = first; i < payload.size(); ++i)
        words.append(QString::number(quint8(payload.at(i))));
    return words.join(QLatin1Char(' '));
}

} // namespace

StandTask StandBench::task(StandTask::Test test, quint8 firstRelay, quint8 lastRelay, quint8 rows, quint16 time,
                           quint16 cycles)
{
    return StandTask(7, test, Module, firstRelay, lastRelay, rows, time, cycles, false);
}

QString StandBench::refusal(const QString& diagnostic)
{
    return QStringLiteral("Invalid task\nStandThread::validateTask, ") + diagnostic;
}

bool StandBench::start(bool toolBoard)
{
    if (!m_bench.startSimulator())
        return false;
    renew();
    return m_bench.startServer(SystemBench::VirtualCan, toolBoard);
}

bool StandBench::stop()
{
    return m_bench.stopServer();
}

void StandBench::renew()
{
    sim().reset();
    m_stand.reset();
    m_stand.attach(sim());
}

bool StandBench::prepare(float currentFactor, quint8 locale)
{
    // The simulated receiver and the stand get the same factor, and get it before initialize,
    // which has the server read it.
    sim().receiver(OutputCurrentReceiver).setFactor(currentFactor);
    m_stand.setFactor(OutputCurrentReceiver, currentFactor);
    return m_bench.initialize(locale);
}

std::unique_ptr<StandReport> StandBench::run(const StandTask& task, QString* error)
{
    return m_bench.answerAs<StandReport>(task, 30000, error);
}

QSet<quint8> StandBench::storyModules()
{
    return {Module, Transmitter, Broadcast};
}

QStringList StandBench::story(const QSet<quint8>& modules)
{
    QStringList lines;
    for (const auto& entry : timedStory(modules))
        lines.append(entry.second);
    return lines;
}

QList<QPair<double, QString>> StandBench::timedStory(const QSet<quint8>& modules)
{
    QList<QPair<double, QString>> lines;
    for (const SimFrame& frame : m_bench.sim().received()) {
        // Wider identifiers are dropped before the cast, which would turn 258 into module 2.
        if (frame.frameId() < 256 && modules.contains(quint8(frame.frameId())))
            lines.append({frame.time, line(frame)});
    }
    return lines;
}

QList<double> StandBench::times(quint8 module, quint8 command)
{
    QList<double> result;
    for (const SimFrame& frame : BusLog::commands(m_bench.sim(), module, command))
        result.append(frame.time);
    return result;
}

QList<double> StandBench::gapsAfter(const QString& line)
{
    const auto story = timedStory();
    QList<double> gaps;
    // The last frame has no successor and gives no gap. Frames at 10, 30 and 35 ms with the line
    // on the first two give 20 and 5.
    for (int i = 0; i + 1 < story.size(); ++i) {
        if (story[i].second == line)
            gaps.append(story[i + 1].first - story[i].first);
    }
    return gaps;
}

bool StandBench::within(const QList<double>& gaps, double least, double most)
{
    for (const double gap : gaps) {
        if (gap < least || gap >= most) {
            qWarning("gap of %.3f ms outside [%.0f, %.0f)", gap, least, most);
            return false;
        }
    }
    // An empty list fails, so a line missing from the story cannot pass.
    return !gaps.isEmpty();
}
