#include "SimInstrument.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>

SimInstrument::SimInstrument(int hubs)
    : m_hubs(qMax(1, hubs))
{
    m_clock.start();
    build();
}

double SimInstrument::now() const
{
    return double(m_clock.nsecsElapsed()) / 1e6;
}

QList<SimOutput> SimInstrument::receive(const QCanBusFrame& frame, int client, double time)
{
    QMutexLocker locker(&m_mutex);
    m_received.append(SimFrame{time, client, frame});
    m_changed.wakeAll();

    QList<SimOutput> outputs;
    if (frame.frameType() == QCanBusFrame::DataFrame) {
        const auto module = m_modules.find(quint16(frame.frameId()));
        if (module != m_modules.end())
            outputs = respond(*module, frame);
    }
    for (int i = 0; i < m_armed.size();) {
        Armed& armed = m_armed[i];
        if (armed.when.matches(frame) && ++armed.seen == armed.when.count()) {
            SimOutput output = armed.output;
            output.delay = armed.when.delay();
            outputs.append(output);
            m_armed.removeAt(i);
        } else {
            ++i;
        }
    }
    return outputs;
}

QList<SimOutput> SimInstrument::respond(SimModuleState& module, const QCanBusFrame& frame)
{
    using namespace SimCodes;
    const QByteArray payload = frame.payload();
    const Exchange* exchange = payload.isEmpty() ? nullptr : SimCodes::exchange(quint8(payload.at(0)));
    if (frame.hasExtendedFrameFormat() || exchange == nullptr || !accepts(module.kind, exchange->kind)
        || payload.size() != (exchange->identified ? 2 : 1) + exchange->dataLength) {
        ++module.refused;
        return {};
    }
    ++module.commands;
    ++module.counts[exchange->command];

    const int first = exchange->identified ? 2 : 1;
    const bool flag = exchange->dataLength > 0 && payload.at(first) != 0;
    switch (exchange->command) {
    case Command::RSet:
        module.on = flag;
        break;
    case Command::RRate:
        module.rate = quint8(payload.at(first));
        break;
    case Command::RSwap:
        module.swap = flag;
        break;
    case Command::ROff:
        module.off = flag;
        break;
    default:
        break;
    }

    if (!exchange->identified)
        return {};
    const quint8 identifier = quint8(payload.at(1));
    const int previous = module.lastIdentifier;
    module.lastIdentifier = identifier;

    if (exchange->reply < 0 || (!exchange->awaited && !module.answerDischarge) || !module.answering
        || module.ignored.contains(exchange->command))
        return {};
    if (module.silentFor > 0) {
        --module.silentFor;
        return {};
    }

    quint8 replyIdentifier = identifier;
    if (module.wrongIdentifier)
        replyIdentifier = previous >= 0 ? quint8(previous) : quint8(identifier - 1);
    QByteArray data = module.replyData.value(exchange->command, QByteArray(exchange->replyLength, '\0'));
    if (module.lengthChange > 0)
        data.append(QByteArray(module.lengthChange, '\0'));
    else if (module.lengthChange < 0)
        data.chop(-module.lengthChange);

    QByteArray reply;
    reply.append(char(exchange->reply)).append(char(replyIdentifier)).append(data);
    const QCanBusFrame replyFrame(frame.frameId(), reply);

    SimOutput output;
    output.delay = module.delay;
    output.frames = {replyFrame};
    QList<SimOutput> outputs{output};
    if (module.twice && module.twiceTogether) {
        outputs.first().kind = SimOutput::Kind::Batch;
        outputs.first().frames.append(replyFrame);
    } else if (module.twice) {
        outputs.append(output);
    }
    module.replies += module.twice ? 2 : 1;
    return outputs;
}

void SimInstrument::connection(int change)
{
    QMutexLocker locker(&m_mutex);
    m_connections += change;
    m_changed.wakeAll();
}

int SimInstrument::connections() const
{
    QMutexLocker locker(&m_mutex);
    return m_connections;
}

void SimInstrument::setHubs(int hubs)
{
    QMutexLocker locker(&m_mutex);
    m_hubs = qMax(1, hubs);
    build();
}

int SimInstrument::hubs() const
{
    QMutexLocker locker(&m_mutex);
    return m_hubs;
}

void SimInstrument::build()
{
    m_modules.clear();
    for (int hub = 0; hub < m_hubs; ++hub) {
        for (const quint8 id : SimCodes::hubModules(quint8(hub)))
            m_modules.insert(SimCodes::frameId(quint8(hub), id), SimModuleState(quint8(hub), id, true));
    }
}

void SimInstrument::change(quint8 hub, quint8 hardwareIdentifier, const std::function<void(SimModuleState&)>& function)
{
    QMutexLocker locker(&m_mutex);
    const quint16 frameId = SimCodes::frameId(hub, hardwareIdentifier);
    auto module = m_modules.find(frameId);
    if (module == m_modules.end())
        module = m_modules.insert(frameId, SimModuleState(hub, hardwareIdentifier, false));
    function(*module);
}

SimModuleState SimInstrument::state(quint8 hub, quint8 hardwareIdentifier) const
{
    QMutexLocker locker(&m_mutex);
    return m_modules.value(SimCodes::frameId(hub, hardwareIdentifier), SimModuleState(hub, hardwareIdentifier, false));
}

void SimInstrument::arm(const SimWhen& when, const SimOutput& output)
{
    QMutexLocker locker(&m_mutex);
    m_armed.append(Armed{when, 0, output});
}

QList<SimFrame> SimInstrument::received() const
{
    QMutexLocker locker(&m_mutex);
    return m_received;
}

void SimInstrument::clear()
{
    QMutexLocker locker(&m_mutex);
    m_received.clear();
    for (SimModuleState& module : m_modules) {
        module.commands = 0;
        module.replies = 0;
        module.refused = 0;
        module.counts.clear();
    }
}

void SimInstrument::reset()
{
    QMutexLocker locker(&m_mutex);
    m_received.clear();
    m_armed.clear();
    build();
}

bool SimInstrument::waitForFrames(int count, int timeout)
{
    return waitFor([this, count] { return m_received.size() >= count; }, timeout);
}

bool SimInstrument::waitForConnections(int count, int timeout)
{
    return waitFor([this, count] { return m_connections >= count; }, timeout);
}

bool SimInstrument::waitFor(const std::function<bool()>& condition, int timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        {
            QMutexLocker locker(&m_mutex);
            if (condition())
                return true;
            if (deadline.hasExpired())
                return false;
            m_changed.wait(&m_mutex, 1);
            if (condition())
                return true;
        }
        // The caller may own a CAN device whose socket needs its event loop to send or receive.
        QCoreApplication::processEvents();
    }
}
