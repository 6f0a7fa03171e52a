// The soak: thousands of random tasks of every code against the real server on the simulated instrument,
// while the simulator injects faults and the client cancels, overlaps tasks, reconnects and sends garbage.
// It checks that every task no cancel, replacement, disconnection or bus error dropped is answered exactly
// once within its bound, that nothing comes after a task's cancel report, that the server serves again
// after every recovery, that it never exits and that its resident memory stays flat; then prints a
// summary. Not part of the CTest run: scripts/soak.sh starts it.
// Usage: soak [TASKS] [SEED]

#include "SimGround.h"
#include "SystemBench.h"
#include "TestClient.h"

#include "hardware/Assistant.h"
#include "hardware/Hardware.h"
#include "records/CancelTask.h"
#include "records/CommandReport.h"
#include "records/CommandTask.h"
#include "records/EngineTask.h"
#include "records/EriTask.h"
#include "records/ErrorReport.h"
#include "records/FindTask.h"
#include "records/HiddenTask.h"
#include "records/HubsTask.h"
#include "records/InitializeTask.h"
#include "records/LabTask.h"
#include "records/RecordCode.h"
#include "records/Report.h"
#include "records/ResistanceTask.h"
#include "records/SensorsTask.h"
#include "records/SettingsTask.h"
#include "records/SpTask.h"
#include "records/StandTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using Electrodes = QPair<HubElectrode, HubElectrode>;
using Channels = QMap<quint8, Electrodes>;

constexpr quint8 CancelCode = RecordCode::Cancel;
constexpr quint8 SensorsCode = RecordCode::Sensors;
constexpr quint8 ErrorCode = RecordCode::Error;
// Steps between two checks that the server serves, and between two memory readings.
constexpr int ProbeInterval = 250;
constexpr int MemoryInterval = 20;
// How long a recovery may go on after its last cause: a supply reset alone settles for five seconds.
constexpr qint64 RecoveryBound = 30000;

class Random
{
public:
    explicit Random(quint32 seed) : m_generator(seed) {}
    // 0 to bound - 1.
    int below(int bound) { return int(m_generator.bounded(quint32(bound))); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    float real(float low, float high) { return low + float(m_generator.generateDouble()) * (high - low); }

private:
    QRandomGenerator m_generator;
};

Electrodes pair(quint8 m, quint8 n)
{
    return Electrodes(HubElectrode(0, m), HubElectrode(0, n));
}

quint8 anyModule(Random& random)
{
    const QList<quint8> modules = Assistant::hardwareIdentifiers(0).values();
    return modules.at(random.below(modules.size()));
}

quint8 anyReceiver(Random& random)
{
    const QList<quint8> receivers = Assistant::receiversHardwareIdentifiers().values();
    return receivers.at(random.below(receivers.size()));
}

// Neighbouring potential electrodes on a line, on a few of the channels.
Channels someChannels(Random& random)
{
    Channels channels;
    for (int count = random.between(1, 4); count > 0; --count) {
        const quint8 m = quint8(random.between(1, 7));
        channels.insert(quint8(random.below(12)), pair(m, quint8(m + 1)));
    }
    return channels;
}

CommandTask commandTask(Random& random, quint32 identifier)
{
    const quint16 pause = quint16(random.below(30));
    const QByteArray hubModule = QByteArray(1, char(0)) + char(anyModule(random));
    switch (random.below(6)) {
    case 0:
        return CommandTask(identifier, "softResponse", hubModule, pause);
    case 1:
        return CommandTask(identifier, "info", hubModule, pause);
    case 2:
        return CommandTask(identifier, "smSupplyVoltage", QByteArray(1, char(0)), pause);
    case 3:
        return CommandTask(identifier, "rxSet", QByteArray(1, char(anyReceiver(random))) + char(random.below(2)),
                           pause);
    case 4:
        return CommandTask(identifier, "swReset", QByteArray(1, char(0)), pause);
    default:
        return CommandTask(identifier, "hardResponse", hubModule, pause);
    }
}

// One row per task code: how often it is sent, how long its answer may take, and a random task with
// mostly valid parameters.
struct Row
{
    quint8 code;
    const char* name;
    int weight;
    int bound;
    std::function<std::unique_ptr<Task>(Random&, quint32)> make;
};

template <typename T>
std::unique_ptr<Task> task(const T& value)
{
    return std::make_unique<T>(value);
}

const QVector<Row>& rows()
{
    static const QVector<Row> table = {
        {1, "command", 60, 5000, [](Random& r, quint32 id) { return task(commandTask(r, id)); }},
        // A pulse exercise holds its pulse for 11 s before it reports.
        {2, "engine", 2, 20000,
         [](Random& r, quint32 id) {
             return task(EngineTask(id, EngineTask::Exercise(r.below(5)), quint16(r.between(51, 2047))));
         }},
        {3, "eri", 3, 60000,
         [](Random& r, quint32 id) { return task(EriTask(id, pair(0, 9), someChannels(r), r.chance(20))); }},
        {5, "find", 2, 20000, [](Random& r, quint32 id) { return task(FindTask(id, r.chance(10), 0)); }},
        {6, "hubs", 2, 10000, [](Random& r, quint32 id) { return task(HubsTask(id, quint8(r.between(1, 2)))); }},
        {7, "initialize", 2, 20000,
         [](Random& r, quint32 id) { return task(InitializeTask(id, 0, r.chance(30), {})); }},
        {8, "lab", 3, 60000,
         [](Random& r, quint32 id) {
             // The module tests on a module of the kind each takes; relays of one block, an odd span apart.
             const auto test = LabTask::Test(r.between(1, 4));
             const QList<quint8> switches = Assistant::switchesHardwareIdentifiers().values();
             const quint8 module = test == LabTask::Test::ModuleReceiverTest ? anyReceiver(r)
                                   : test == LabTask::Test::ModuleSwitchTest ? switches.at(r.below(switches.size()))
                                                                             : anyModule(r);
             return task(LabTask(id, test, {{quint8(r.below(4)), quint8(r.below(24))}}, {}, 0, module, 0, 23,
                                 quint16(r.between(1, 3)), 100, 100, 4, quint16(r.between(51, 2047)), true,
                                 r.chance(50), false));
         }},
        {9, "resistance", 2, 20000,
         [](Random& r, quint32 id) { return task(ResistanceTask(id, HubElectrode(0, quint8(r.below(10))))); }},
        {10, "sensors", 3, 5000, [](Random&, quint32 id) { return task(SensorsTask(id)); }},
        {11, "settings", 4, 5000,
         [](Random& r, quint32 id) {
             const quint8 most = quint8(r.between(1, 3));
             return task(SettingsTask(id, r.real(0.05f, 0.2f), 2.0e8f, most, quint8(r.between(1, most)),
                                      r.real(50.0f, 200.0f), quint16(r.between(20, 40)), quint16(r.between(1, 2)),
                                      quint16(r.between(40, 60)), quint16(r.between(2, 8)),
                                      quint16(r.between(1, 5)), r.chance(20), false));
         }},
        {12, "sp", 3, 30000, [](Random& r, quint32 id) { return task(SpTask(id, someChannels(r))); }},
        {13, "hidden", 2, 20000,
         [](Random& r, quint32 id) {
             return task(HiddenTask(id, r.chance(50), false, 0, 9, 100, 4, 100.0f, 10.0f, 10.0f));
         }},
        {14, "stand", 2, 30000,
         [](Random& r, quint32 id) {
             // A switch module, with rows and relays few enough that the longest test (the full one, a
             // reading per row, relay step and direction) stays well inside the bound.
             const QList<quint8> switches = Assistant::switchesHardwareIdentifiers().values();
             return task(StandTask(id, StandTask::Test(r.between(1, 5)), switches.at(r.below(switches.size())), 0,
                                   quint8(r.between(1, 4)), quint8(r.between(2, 3)), 100, 1, r.chance(50)));
         }},
    };
    return table;
}

const Row& rowOf(quint8 code)
{
    for (const Row& row : rows()) {
        if (row.code == code)
            return row;
    }
    return rows().first();
}

const Row& anyRow(Random& random)
{
    int total = 0;
    for (const Row& row : rows())
        total += row.weight;
    int pick = random.below(total);
    for (const Row& row : rows()) {
        if (pick < row.weight)
            return row;
        pick -= row.weight;
    }
    return rows().first();
}

QString rowName(quint8 code)
{
    if (code == CancelCode)
        return QStringLiteral("cancel");
    if (code == ErrorCode)
        return QStringLiteral("error");
    return QLatin1String(rowOf(code).name);
}

struct Sent
{
    quint8 code = 0;
    qint64 at = 0;
    int bound = 0;
    int answers = 0;
    // A cancel, a replacement, a disconnection or a bus error may have dropped it: at most one answer.
    bool mayDrop = false;
    bool overdue = false;
};

class Soak
{
public:
    Soak(int tasks, quint32 seed) : m_tasks(tasks), m_random(seed) {}
    int run();

private:
    bool start();
    void step(int index);
    void sendTask(const Row& row);
    void sendCancel();
    void reconnect();
    void injectFault();
    void endFaults(bool all);
    void collect(int milliseconds);
    void drain(int limit);
    void take(const Report& report);
    void checkOverdue();
    bool probe();
    void readMemory();
    void violation(const QString& text);
    void summary(qint64 elapsed);

    const int m_tasks;
    Random m_random;
    // The server on the test plug-in, with its client, and the simulator.
    SystemBench m_bench;
    ModuleSim& m_sim = m_bench.sim();
    // The half-space under the electrode line, so that measurements have something to measure.
    SimGround m_ground;
    QElapsedTimer m_clock;
    quint32 m_nextIdentifier = 1;
    int m_step = 0;

    QHash<quint32, Sent> m_sent;
    QSet<quint32> m_pending;
    // Cancels not yet answered: when each was sent, and the tasks pending then.
    struct Cancel
    {
        qint64 at;
        QSet<quint32> pending;
    };
    QHash<quint32, Cancel> m_cancels;
    int m_count = 0;
    // Tasks that must never be answered again: their cancel report has come, or their digest was broken.
    QSet<quint32> m_silenced;
    // Faults of modules that hold until the given step.
    QMap<quint8, int> m_faultsUntil;

    QMap<QString, int> m_tasksByCode;
    QMap<QString, int> m_reportsByKind;
    QMap<QString, int> m_faultsByKind;
    QMap<QString, int> m_clientActions;
    QStringList m_violations;
    int m_violationCount = 0;
    QVector<qint64> m_memory;
    int m_probes = 0;
    // A run of "Running system recovery" refusals: when it began, and when a cancel or a fault last gave
    // cause for one. It must end soon after its last cause.
    qint64 m_refusedSince = -1;
    qint64 m_lastCause = 0;
    int m_recoveries = 0;
    qint64 m_longestRecovery = 0;
    // The last report said a recovery runs: a client lets it end, mostly.
    bool m_recovering = false;
};

void Soak::violation(const QString& text)
{
    ++m_violationCount;
    const QString line = QStringLiteral("step %1: %2").arg(m_step).arg(text);
    std::fprintf(stderr, "soak: violation at %s\n", qPrintable(line));
    if (m_violations.size() < 30)
        m_violations.append(line);
}

bool Soak::start()
{
    if (!m_bench.startSimulator()) {
        std::fprintf(stderr, "soak: the simulator cannot listen\n");
        return false;
    }
    m_ground.attach(m_sim);
    if (!m_bench.startServer(SystemBench::TestPlugin)) {
        std::fprintf(stderr, "soak: the server does not start\n");
        return false;
    }
    return true;
}

void Soak::sendTask(const Row& row)
{
    const quint32 identifier = m_nextIdentifier++;
    const std::unique_ptr<Task> task = row.make(m_random, identifier);
    if (!m_pending.isEmpty())
        ++m_clientActions[QStringLiteral("task while one runs")];
    // A running supply-readings task gives way to the next task.
    for (const quint32 pending : qAsConst(m_pending)) {
        if (m_sent[pending].code == SensorsCode)
            m_sent[pending].mayDrop = true;
    }
    Sent sent;
    sent.code = row.code;
    sent.at = m_clock.elapsed();
    sent.bound = row.bound;
    m_sent.insert(identifier, sent);
    m_pending.insert(identifier);
    ++m_count;
    ++m_tasksByCode[QLatin1String(row.name)];
    m_bench.client().send(*task);
}

void Soak::sendCancel()
{
    const quint32 identifier = m_nextIdentifier++;
    for (const quint32 pending : qAsConst(m_pending))
        m_sent[pending].mayDrop = true;
    m_cancels.insert(identifier, {m_clock.elapsed(), m_pending});
    m_lastCause = m_clock.elapsed();
    ++m_count;
    ++m_tasksByCode[QStringLiteral("cancel")];
    m_bench.client().send(CancelTask(identifier));
}

void Soak::reconnect()
{
    ++m_clientActions[QStringLiteral("reconnect")];
    for (const quint32 pending : qAsConst(m_pending))
        m_sent[pending].mayDrop = true;
    // A cancel report may be lost with the connection; what it would have silenced stays open.
    m_cancels.clear();
    if (!m_bench.reconnectClient())
        violation(QStringLiteral("no connection after a reconnect"));
}

void Soak::injectFault()
{
    namespace T = Hardware::Transmitter;
    namespace S = Hardware::SupplyManager;
    const quint8 module = anyModule(m_random);
    const int steps = m_random.between(3, 40);
    m_lastCause = m_clock.elapsed();
    switch (m_random.below(7)) {
    case 0:
        m_sim.module(0, module).silent();
        m_faultsUntil.insert(module, m_step + steps);
        ++m_faultsByKind[QStringLiteral("silent module")];
        break;
    case 1:
        m_sim.module(0, module).wrongLength(m_random.chance(50) ? 1 : -1);
        m_faultsUntil.insert(module, m_step + steps);
        ++m_faultsByKind[QStringLiteral("wrong reply length")];
        break;
    case 2:
        m_sim.module(0, module).replyTwice(m_random.chance(50));
        m_faultsUntil.insert(module, m_step + steps);
        ++m_faultsByKind[QStringLiteral("extra reply")];
        break;
    case 3:
        m_sim.module(0, module).wrongIdentifier();
        m_faultsUntil.insert(module, m_step + steps);
        ++m_faultsByKind[QStringLiteral("reply to an older command")];
        break;
    case 4:
        m_sim.failure(T::Message::TOff, quint8(m_random.below(5)));
        ++m_faultsByKind[QStringLiteral("transmitter failure message")];
        break;
    case 5:
        m_sim.failure(S::Message::SMOff, quint8(m_random.below(3)));
        ++m_faultsByKind[QStringLiteral("supply manager failure message")];
        break;
    default:
        for (const quint32 pending : qAsConst(m_pending))
            m_sent[pending].mayDrop = true;
        m_sim.deviceError(QStringLiteral("soak"));
        ++m_faultsByKind[QStringLiteral("device error")];
        break;
    }
}

void Soak::endFaults(bool all)
{
    for (auto fault = m_faultsUntil.begin(); fault != m_faultsUntil.end();) {
        if (all || fault.value() <= m_step) {
            m_sim.module(0, fault.key()).normal();
            fault = m_faultsUntil.erase(fault);
        } else {
            ++fault;
        }
    }
}

void Soak::take(const Report& report)
{
    const quint32 identifier = report.identifier();
    const auto* error = dynamic_cast<const ErrorReport*>(&report);
    const QString kind = error != nullptr ? error->errorString().section(QLatin1Char('\n'), 0, 0)
                                          : rowName(report.code()) + QStringLiteral(" report");
    ++m_reportsByKind[kind];
    m_recovering = error != nullptr && kind == Hardware::ServerSide::Error::RunningSystemRecovery();
    const qint64 now = m_clock.elapsed();
    if (m_recovering) {
        if (m_refusedSince < 0)
            m_refusedSince = now;
        if (now - m_lastCause > RecoveryBound && now - m_refusedSince > RecoveryBound) {
            violation(QStringLiteral("a recovery still runs %1 ms after its last cause").arg(now - m_lastCause));
            m_refusedSince = now;
        }
    } else if (m_refusedSince >= 0 && report.code() != CancelCode) {
        ++m_recoveries;
        m_longestRecovery = qMax(m_longestRecovery, now - m_refusedSince);
        m_refusedSince = -1;
    }

    if (report.code() == CancelCode) {
        const auto cancel = m_cancels.find(identifier);
        if (cancel == m_cancels.end())
            return; // its connection was closed meanwhile, or a probe's
        for (const quint32 dropped : qAsConst(cancel->pending)) {
            if (m_sent.value(dropped).answers == 0)
                m_silenced.insert(dropped);
            m_pending.remove(dropped);
        }
        m_cancels.erase(cancel);
        return;
    }
    // A bus error ends whatever ran; it names the last task, which may have been answered already.
    if (error != nullptr && kind == Hardware::ServerSide::Error::DataBusError()) {
        if (m_sent.value(identifier).answers > 0)
            ++m_reportsByKind[QStringLiteral("Data bus error, naming a task answered before")];
        for (const quint32 pending : qAsConst(m_pending))
            m_sent[pending].mayDrop = true;
        return;
    }
    if (m_silenced.contains(identifier)) {
        violation(QStringLiteral("task %1 answered after its cancel report or with a broken digest").arg(identifier));
        return;
    }
    const auto sent = m_sent.find(identifier);
    if (sent == m_sent.end()) {
        violation(QStringLiteral("a report for task %1, never sent").arg(identifier));
        return;
    }
    if (++sent->answers > 1)
        violation(QStringLiteral("task %1 (%2) answered %3 times")
                      .arg(identifier)
                      .arg(rowName(sent->code))
                      .arg(sent->answers));
    const qint64 took = m_clock.elapsed() - sent->at;
    if (took > sent->bound && !sent->overdue)
        violation(QStringLiteral("task %1 (%2) answered after %3 ms, bound %4 ms")
                      .arg(identifier).arg(rowName(sent->code)).arg(took).arg(sent->bound));
    m_pending.remove(identifier);
}

void Soak::checkOverdue()
{
    const qint64 now = m_clock.elapsed();
    for (const quint32 identifier : qAsConst(m_pending)) {
        Sent& sent = m_sent[identifier];
        if (!sent.mayDrop && !sent.overdue && now - sent.at > sent.bound) {
            sent.overdue = true;
            violation(QStringLiteral("task %1 (%2) not answered within %3 ms")
                          .arg(identifier).arg(rowName(sent.code)).arg(sent.bound));
        }
    }
    // The dispatcher answers a cancel itself, at once.
    for (auto cancel = m_cancels.begin(); cancel != m_cancels.end();) {
        if (now - cancel->at > 5000) {
            violation(QStringLiteral("cancel %1 not answered").arg(cancel.key()));
            cancel = m_cancels.erase(cancel);
        } else {
            ++cancel;
        }
    }
}

void Soak::collect(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const int left = int(qMax<qint64>(1, milliseconds - clock.elapsed()));
        const std::unique_ptr<Report> report = m_bench.client().waitForReport(left);
        if (report == nullptr)
            break;
        take(*report);
    } while (clock.elapsed() < milliseconds);
    checkOverdue();
}

// Until every task that must be answered is, or the limit is over; dropped ones get a short grace.
void Soak::drain(int limit)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limit) {
        bool waiting = false;
        for (const quint32 identifier : qAsConst(m_pending)) {
            const Sent& sent = m_sent[identifier];
            if (!sent.overdue && (!sent.mayDrop || m_clock.elapsed() - sent.at < 200))
                waiting = true;
        }
        if (!waiting && m_cancels.isEmpty())
            return;
        collect(20);
    }
}

// The server must answer a ping once the faults are over and its recovery has ended.
bool Soak::probe()
{
    ++m_probes;
    endFaults(true);
    drain(60000);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        const quint32 identifier = m_nextIdentifier++;
        Sent sent;
        sent.code = 1;
        sent.at = m_clock.elapsed();
        sent.bound = 5000;
        sent.mayDrop = true; // a refused probe is answered, a lost one tried again
        m_sent.insert(identifier, sent);
        m_pending.insert(identifier);
        m_bench.client().send(CommandTask(identifier, "hardResponse", QByteArray("\x00\x01", 2), 0));
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 5000) {
            const std::unique_ptr<Report> report = m_bench.client().waitForReport(int(5000 - wait.elapsed()));
            if (report == nullptr)
                break;
            take(*report);
            if (report->identifier() == identifier) {
                const auto* result = dynamic_cast<const CommandReport*>(report.get());
                if (result != nullptr && result->result() == QStringLiteral("OK"))
                    return true;
                break;
            }
        }
        m_pending.remove(identifier);
        QTest::qWait(300);
    }
    violation(QStringLiteral("the server does not serve again"));
    return false;
}

void Soak::readMemory()
{
    const qint64 kb = m_bench.server().residentKilobytes();
    if (kb > 0)
        m_memory.append(kb);
}

void Soak::step(int index)
{
    m_step = index;
    endFaults(false);
    // A module fault that still holds may keep a recovery from ending.
    if (!m_faultsUntil.isEmpty())
        m_lastCause = m_clock.elapsed();
    const int action = m_random.below(1000);
    if (action < 640) {
        sendTask(anyRow(m_random));
    } else if (action < 690) {
        sendCancel();
    } else if (action < 700) {
        reconnect();
    } else if (action < 725) {
        ++m_clientActions[QStringLiteral("garbage bytes")];
        QByteArray garbage;
        for (int i = m_random.between(1, 64); i > 0; --i)
            garbage.append(char(m_random.below(256)));
        // The delimiter keeps the garbage out of the next record.
        m_bench.client().sendRaw(garbage + QByteArrayLiteral("ServerSide::Property::Delimiter"));
    } else if (action < 745) {
        ++m_clientActions[QStringLiteral("broken digest")];
        const quint32 identifier = m_nextIdentifier++;
        QByteArray record = TestClient::record(commandTask(m_random, identifier));
        record[8] = char(record.at(8) ^ 0x20); // inside the payload, so the digest no longer holds
        m_silenced.insert(identifier);
        m_bench.client().sendRaw(record);
    } else if (action < 830) {
        injectFault();
    }
    // Mostly the client waits for its answer, as a client does; now and then it goes on at once.
    if (m_random.chance(75))
        drain(70000);
    else
        collect(m_random.below(30));
    if (m_recovering && m_random.chance(80))
        collect(m_random.between(50, 500));
    if (index % MemoryInterval == 0)
        readMemory();
    if (index > 0 && index % ProbeInterval == 0)
        probe();
}

int Soak::run()
{
    if (!start())
        return 2;
    m_clock.start();
    // The factors and known settings first, so that the measurements stay short.
    sendTask(rowOf(7));
    drain(20000);
    sendTask(rowOf(11));
    drain(10000);
    int index = 0;
    while (m_count < m_tasks) {
        step(++index);
        if (!m_bench.serverRunning()) {
            violation(QStringLiteral("the server exited"));
            break;
        }
        if (index % 500 == 0)
            std::fprintf(stderr, "soak: %d tasks, %d violations\n", m_count, m_violationCount);
    }
    if (m_bench.serverRunning())
        probe();
    readMemory();
    summary(m_clock.elapsed());
    return m_violationCount == 0 ? 0 : 1;
}

void Soak::summary(qint64 elapsed)
{
    auto print = [](const char* title, const QMap<QString, int>& counts) {
        std::printf("%s:\n", title);
        for (auto count = counts.constBegin(); count != counts.constEnd(); ++count)
            std::printf("  %-52s %7d\n", qPrintable(count.key()), count.value());
    };
    int tasks = 0;
    for (const int count : m_tasksByCode)
        tasks += count;
    std::printf("soak: %d tasks in %.1f s, %d probes; %d recoveries ended, the longest refused tasks for %lld ms\n",
                tasks, double(elapsed) / 1000.0, m_probes, m_recoveries, m_longestRecovery);
    print("tasks by code", m_tasksByCode);
    print("reports by kind", m_reportsByKind);
    print("faults by kind", m_faultsByKind);
    print("client actions", m_clientActions);

    // Flat: the last fifth of the run holds no more than the first fifth after start-up, give or take.
    qint64 peak = 0;
    for (const qint64 kb : qAsConst(m_memory))
        peak = qMax(peak, kb);
    const int fifth = m_memory.size() / 5;
    if (fifth > 0) {
        const qint64 early = *std::max_element(m_memory.begin() + 1, m_memory.begin() + 1 + fifth);
        const qint64 late = *std::max_element(m_memory.end() - fifth, m_memory.end());
        std::printf("server memory: first %lld kB, early peak %lld kB, late peak %lld kB, peak %lld kB\n",
                    m_memory.first(), early, late, peak);
        if (late > early + qMax<qint64>(4096, early / 10))
            violation(QStringLiteral("resident memory grew from %1 kB to %2 kB").arg(early).arg(late));
    }
    std::printf("violations: %d\n", m_violationCount);
    for (const QString& text : qAsConst(m_violations))
        std::printf("  %s\n", qPrintable(text));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int tasks = arguments.size() > 1 ? arguments[1].toInt() : 10000;
    const quint32 seed = arguments.size() > 2 ? arguments[2].toUInt() : 20261226u;
    Soak soak(qMax(tasks, 1), seed);
    return soak.run();
}
