/*
 * Plays the modules of the bus in memory. A frame enters through receive(), which logs it, lets
 * the addressed module change its state and returns the frames to send back; nothing is sent from
 * here. A start command fills the list of runs, after which the simulator thread asks
 * nextSampleTime() when to wake and takeSamples() what to send. The public methods take the mutex
 * themselves, while respond(), startAcquisition(), stopAcquisition() and setupLocked() expect it
 * to be held.
 */
#include "SimInstrument.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>

namespace {
// The first sample is due half a period after the start broadcast, then one every period: the acquisition
// is complete half a period before the server's time-out for it begins to matter on a busy machine.
constexpr double FirstSampleDelay = 0.5;


// Sample periods in ms by RRate: fifty, sixty and five hundred samples per second.
double samplePeriod(quint8 rate)
{
    switch (rate) {
    // 1000 / 60, rounded to the microsecond.
    case 1:
        return 16.667;
    case 2:
        return 2.0;
    // A rate command's byte is stored unchecked, so this also catches values outside the known
    // ones and the period never becomes zero.
    default:
        return 20.0;
    }
}

} // namespace

SimInstrument::SimInstrument(int hubs)
    : m_hubs(qMax(1, hubs))
{
    // The clock runs before anything can be logged. build() needs no lock here, as no other thread
    // can know the object yet.
    m_clock.start();
    build();
}

double SimInstrument::now() const
{
    // Divides as a double to keep the fraction: 1500000 ns become 1.5 ms.
    return double(m_clock.nsecsElapsed()) / 1e6;
}

QList<SimOutput> SimInstrument::receive(const QCanBusFrame& frame, int client, double time)
{
    // Held until the return, so other threads see the log entry, the module's new state and the
    // used-up events as one step.
    QMutexLocker locker(&m_mutex);
    m_received.append(SimFrame{time, client, frame});
    m_changed.wakeAll();

    QList<SimOutput> outputs;
    if (frame.frameType() == QCanBusFrame::DataFrame) {
        // The cast keeps the low 16 bits, so an extended identifier such as 0x10005 can find
        // module 0x0005; respond() then refuses it for its format.
        const auto module = m_modules.find(quint16(frame.frameId()));
        if (module != m_modules.end())
            outputs = respond(*module, frame, time);
        if (m_peer) {
            SimOutput output;
            // The mutex is not recursive, so a peer that calls a locking method of this object
            // would block for ever.
            output.frames = m_peer(frame);
            if (!output.frames.isEmpty())
                outputs.append(output);
        }
    }
    // Armed events see frames of every type, and after the modules have acted on them. The index
    // stays put after a removal, because the next event has moved into its place.
    for (int i = 0; i < m_armed.size();) {
        Armed& armed = m_armed[i];
        // Only matching frames raise the counter, so with a count of 3 the third match fires the
        // event, once.
        if (armed.when.matches(frame) && ++armed.seen == armed.when.count()) {
            // Copied before removeAt(), which leaves the reference to the entry invalid. The delay
            // of the moment replaces the one in the output.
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

// Works in two stages: first the command takes effect, then the reply is decided. A module told to
// stay silent or to ignore a command therefore still obeys it and counts it.
QList<SimOutput> SimInstrument::respond(SimModuleState& module, const QCanBusFrame& frame, double time)
{
    using namespace SimCodes;
    const QByteArray payload = frame.payload();
    const Exchange* exchange = payload.isEmpty() ? nullptr : SimCodes::exchange(quint8(payload.at(0)));
    // The length must fit exactly: an identified command with two data bytes takes four bytes in
    // all. The reads of the payload below rely on this check for their bounds.
    if (frame.hasExtendedFrameFormat() || exchange == nullptr || !accepts(module.kind, exchange->kind)
        || payload.size() != (exchange->identified ? 2 : 1) + exchange->dataLength) {
        ++module.refused;
        return {};
    }
    ++module.commands;
    ++module.counts[exchange->command];

    const int first = exchange->identified ? 2 : 1;
    // The length test comes first because a command without data has no byte at this index.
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
    case Command::TSet:
        // High byte first: 0x01 0x2C gives index 300.
        module.voltageIndex = qFromBigEndian<quint16>(payload.constData() + first);
        break;
    case Command::TAB:
        module.output = int(SimSetup::Output::AB);
        break;
    case Command::TBA:
        module.output = int(SimSetup::Output::BA);
        break;
    case Command::TStop:
        module.output = int(SimSetup::Output::Off);
        break;
    case Command::SCfg:
        // Changes the staged set only. setup() reports the applied one, so nothing takes effect
        // before SApply.
        module.configured[quint8(payload.at(first))].insert(quint8(payload.at(first + 1)));
        break;
    case Command::SOff:
        module.configuredOff.insert(quint8(payload.at(first)));
        break;
    case Command::SApply:
        // The staged sets are copied, not moved, so later SCfg commands add to them until SReset.
        module.applied = module.configured;
        module.appliedOff = module.configuredOff;
        break;
    case Command::SReset:
        module.configured.clear();
        module.configuredOff.clear();
        module.applied.clear();
        module.appliedOff.clear();
        break;
    case Command::RStart:
        // Starts every receiver that is ready, not just the module this frame was addressed to.
        startAcquisition(time, qFromBigEndian<quint16>(payload.constData() + first));
        break;
    case Command::RStop:
        stopAcquisition(time);
        break;
    default:
        break;
    }

    if (!exchange->identified)
        return {};
    const quint8 identifier = quint8(payload.at(1));
    // Kept before it is overwritten, for the wrong identifier below. The new one is remembered
    // even when no reply follows.
    const int previous = module.lastIdentifier;
    module.lastIdentifier = identifier;

    if (exchange->reply < 0 || (!exchange->awaited && !module.answerDischarge) || !module.answering
        || module.ignored.contains(exchange->command))
        return {};
    // Counts only commands that would have been answered otherwise: with 2, the next two replies
    // are lost and the third is sent.
    if (module.silentFor > 0) {
        --module.silentFor;
        return {};
    }

    // A wrong identifier is the one of the command before: after 7 and then 8, the reply to 8
    // carries 7. Without an earlier command it is one less, and 0 wraps to 255.
    quint8 replyIdentifier = identifier;
    if (module.wrongIdentifier)
        replyIdentifier = previous >= 0 ? quint8(previous) : quint8(identifier - 1);
    // Without scripted data the reply is zeros of the regular length. The length change touches
    // only this part, so the command and identifier bytes remain even if more is cut than there
    // is.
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
    // Together means one batch holding the frame twice; otherwise two separate outputs with the
    // same delay.
    if (module.twice && module.twiceTogether) {
        outputs.first().kind = SimOutput::Kind::Batch;
        outputs.first().frames.append(replyFrame);
    } else if (module.twice) {
        outputs.append(output);
    }
    module.replies += module.twice ? 2 : 1;
    return outputs;
}

void SimInstrument::startAcquisition(double time, quint16 samples)
{
    // Closes the log entry of a run still going and empties the run list, which the loop below
    // only appends to.
    stopAcquisition(time);
    SimAcquisition acquisition;
    acquisition.start = time;
    acquisition.samples = samples;
    for (const SimModuleState& module : qAsConst(m_modules)) {
        // A receiver that is not on the bus samples nothing, whatever it was told.
        if (module.hub != 0 || module.kind != SimCodes::Kind::Receiver || !module.on || !module.answering)
            continue;
        const double period = samplePeriod(module.rate);
        // Period and count are fixed here, so a rate or extra samples set later wait for the next
        // start. 100 samples and 2 extra ones make 102.
        m_runs.append(Run{module.hardwareIdentifier, period, int(samples) + module.extraSamples});
        acquisition.receivers.append(module.hardwareIdentifier);
        acquisition.periods.insert(module.hardwareIdentifier, period);
    }
    std::sort(acquisition.receivers.begin(), acquisition.receivers.end());
    m_acquisitionStart = time;
    m_acquisitions.append(acquisition);
    // A start that finds no ready receiver is still logged, but counts as not running and so never
    // gets a stop time.
    m_acquisition = m_runs.isEmpty() ? -1 : m_acquisitions.size() - 1;
}

void SimInstrument::stopAcquisition(double time)
{
    // Also the case once all samples have been taken: a stop that comes then leaves no stop time
    // in the log.
    if (m_runs.isEmpty())
        return;
    m_runs.clear();
    // The index is -1 when clear() has emptied the log during the run.
    if (m_acquisition >= 0)
        m_acquisitions[m_acquisition].stop = time;
    m_acquisition = -1;
}

double SimInstrument::nextSampleTime() const
{
    QMutexLocker locker(&m_mutex);
    double next = -1;
    for (const Run& run : m_runs) {
        // Reckoned from the start each time, so rounding does not add up. With a start at 1000 ms
        // and a period of 20 ms, samples are due at 1010, 1030 and so on.
        const double due = m_acquisitionStart + (run.next + FirstSampleDelay) * run.period;
        if (run.next < run.count && (next < 0 || due < next))
            next = due;
    }
    return next;
}

QList<SimInstrument::Sample> SimInstrument::takeSamples(double time, SampleSource& source, SimSetup& setup)
{
    QMutexLocker locker(&m_mutex);
    // Sent now, not at the horizon: a sample taken a little early must not look sent after a stop that
    // reaches the hub in between.
    const double sentAt = now();
    QList<Sample> samples;
    bool fromSource = false;
    for (Run& run : m_runs) {
        const auto found = m_modules.constFind(SimCodes::frameId(0, run.receiver));
        if (found == m_modules.cend()) {
            // Ends the run of a module that is gone; otherwise the acquisition would never count
            // as finished.
            run.next = run.count;
            continue;
        }
        const SimModuleState& module = *found;
        // Catches up in one call: for a start at 1000 ms, a period of 20 ms and a time of 1055 ms
        // it takes samples 0, 1 and 2.
        while (run.next < run.count && m_acquisitionStart + (run.next + FirstSampleDelay) * run.period <= time) {
            const int index = run.next++;
            // The index is used up all the same, so a dropped sample leaves a gap and is not
            // logged as sent.
            if (module.droppedSamples.contains(index))
                continue;
            Sample sample{run.receiver, index, false, 0};
            // A module's own list wins over the source and repeats: with three values, sample 4
            // gets the second. With neither list nor source the value is 0.
            if (!module.samples.isEmpty())
                sample.value = module.samples.at(index % module.samples.size());
            else
                sample.fromSource = bool(m_sampleSource);
            fromSource = fromSource || sample.fromSource;
            samples.append(sample);
            if (m_acquisition >= 0)
                m_acquisitions[m_acquisition].sent[run.receiver].append(sentAt);
        }
    }
    // The samples were gathered receiver by receiver. Sorting by index turns A0 A1 B0 B1 into A0
    // B0 A1 B1, and stability keeps the receivers' order within an index.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.index < b.index; });
    const bool running = std::any_of(m_runs.cbegin(), m_runs.cend(), [](const Run& run) { return run.next < run.count; });
    if (!running) {
        m_runs.clear();
        m_acquisition = -1;
    }
    // Both stay untouched when no sample needs them, which spares the copy.
    if (fromSource) {
        source = m_sampleSource;
        setup = setupLocked();
    }
    return samples;
}

void SimInstrument::setSampleSource(const SampleSource& source)
{
    QMutexLocker locker(&m_mutex);
    m_sampleSource = source;
}

SimSetup SimInstrument::setup() const
{
    QMutexLocker locker(&m_mutex);
    return setupLocked();
}

// Separate from setup() because takeSamples() already holds the mutex, and locking it twice would
// block.
SimSetup SimInstrument::setupLocked() const
{
    SimSetup setup;
    for (const SimModuleState& module : m_modules) {
        switch (module.kind) {
        case SimCodes::Kind::Transmitter:
            setup.voltageIndex = module.voltageIndex;
            setup.output = SimSetup::Output(module.output);
            break;
        case SimCodes::Kind::Switch:
            setup.switches[module.hub][module.hardwareIdentifier] = SimSetup::Switch{module.applied, module.appliedOff};
            break;
        case SimCodes::Kind::Receiver:
            if (module.on)
                setup.on.insert(module.hardwareIdentifier);
            if (module.swap)
                setup.swapped.insert(module.hardwareIdentifier);
            if (module.off)
                setup.off.insert(module.hardwareIdentifier);
            break;
        default:
            break;
        }
    }
    return setup;
}

QList<SimAcquisition> SimInstrument::acquisitions() const
{
    QMutexLocker locker(&m_mutex);
    return m_acquisitions;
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
    // The runs belong to the old modules. Armed events, the log, the peer and the sample source
    // stay, unlike in reset().
    m_runs.clear();
    m_acquisition = -1;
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

// The function runs under the lock, so it must not call back into this object. A module created
// here stays until the next build().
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
    // Returns a copy; an unknown module is made up for the answer but, unlike in change(), not
    // added.
    return m_modules.value(SimCodes::frameId(hub, hardwareIdentifier), SimModuleState(hub, hardwareIdentifier, false));
}

void SimInstrument::arm(const SimWhen& when, const SimOutput& output)
{
    QMutexLocker locker(&m_mutex);
    // Counting starts now; frames already logged do not count.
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
    m_acquisitions.clear();
    // A running acquisition goes on sending, but its samples are no longer logged. Module settings
    // and armed events stay too.
    m_acquisition = -1;
    for (SimModuleState& module : m_modules) {
        module.commands = 0;
        module.replies = 0;
        module.refused = 0;
        module.counts.clear();
    }
}

void SimInstrument::reset()
{
    // The hub count, the number of connections and the clock are kept, so times in the log go on
    // rising.
    QMutexLocker locker(&m_mutex);
    m_received.clear();
    m_armed.clear();
    m_runs.clear();
    m_acquisitions.clear();
    m_acquisition = -1;
    m_sampleSource = nullptr;
    m_peer = nullptr;
    build();
}

void SimInstrument::setPeer(const Peer& peer)
{
    QMutexLocker locker(&m_mutex);
    m_peer = peer;
}

bool SimInstrument::waitForFrames(int count, int timeout)
{
    // Counts all frames in the log since it was last emptied, not those that arrive during the
    // wait.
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
            // Tested before the deadline, so a timeout of 0 still succeeds when the condition
            // already holds.
            if (condition())
                return true;
            if (deadline.hasExpired())
                return false;
            // Gives up the mutex while waiting, or receive() could not log the frame waited for.
            // The limit of 1 ms lets the caller's events run in between, and they run unlocked
            // because their handlers may call in here.
            m_changed.wait(&m_mutex, 1);
            if (condition())
                return true;
        }
        // The caller may own a CAN device whose socket needs its event loop to send or receive.
        QCoreApplication::processEvents();
    }
}
