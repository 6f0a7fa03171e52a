/*
 * Runs one task at a time on the instrument, from the call that brings it to the report that
 * answers it. performTask answers at once or makes a worker from the table; the worker's frames,
 * report and error come back as signals and count only while it is current. Received frames are
 * logged, tested for a failure and passed to the recovery thread or the worker. A cancel, a
 * worker's error, a failure frame or a bus error drops the worker and starts recovery, during
 * which cancel is the one task not refused.
 */
#include "server/Core.h"

#include "hardware/Crash.h"
#include "hardware/CrashThread.h"
#include "hardware/Hardware.h"
#include "hardware/Hubs.h"
#include "hardware/RecordInterpreter.h"
#include "hardware/Sensors.h"
#include "hardware/UsualThread.h"
#include "labstand/LabThread.h"
#include "labstand/StandThread.h"
#include "procedures/CommandThread.h"
#include "procedures/EngineThread.h"
#include "procedures/EriThread.h"
#include "procedures/FindThread.h"
#include "procedures/HiddenThread.h"
#include "procedures/HubsThread.h"
#include "procedures/InitializeThread.h"
#include "procedures/ResistanceThread.h"
#include "procedures/SensorsThread.h"
#include "procedures/SettingsThread.h"
#include "procedures/SpThread.h"
#include "qm/Translate.h"
#include "records/CancelReport.h"
#include "records/EriTask.h"
#include "records/ErrorReport.h"
#include "records/HiddenTask.h"
#include "records/InitializeTask.h"
#include "records/LabTask.h"
#include "records/RecordCode.h"
#include "records/ResistanceTask.h"
#include "records/SensorsReport.h"
#include "records/SpTask.h"
#include "records/StandTask.h"
#include "records/Task.h"
#include "server/ThreadDeleter.h"

#include <QCanBus>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

namespace {

// The instrument's bus; tests and bench runs name another Qt CAN bus plug-in or interface.
QString setting(const char* variable, const char* instrumentValue)
{
    const QString value = qEnvironmentVariable(variable);
    // A variable that is set but empty counts as unset, so the instrument's own value applies.
    return value.isEmpty() ? QString::fromLatin1(instrumentValue) : value;
}

using WorkerFactory = UsualThread* (*)(const Task& task, QObject* parent);

// A row holds a plain function pointer; the lambda in worker() captures nothing and so converts to
// one, which lets the whole table be constexpr.
struct WorkerEntry
{
    quint8 code;
    WorkerFactory create;
};

// Keyed by the code of the task class it casts to, so that the cast holds for every task of that code.
template <typename Worker, typename WorkerTask>
constexpr WorkerEntry worker()
{
    return {WorkerTask::Code, [](const Task& task, QObject* parent) -> UsualThread* {
                return new Worker(static_cast<const WorkerTask&>(task), parent);
            }};
}

// The worker of each task code; a code without one (cancel is answered here) is refused as an invalid task.
constexpr WorkerEntry Workers[] = {
    worker<CommandThread, CommandTask>(),
    worker<EngineThread, EngineTask>(),
    worker<EriThread, EriTask>(),
    worker<FindThread, FindTask>(),
    worker<HubsThread, HubsTask>(),
    worker<InitializeThread, InitializeTask>(),
    worker<LabThread, LabTask>(),
    worker<ResistanceThread, ResistanceTask>(),
    worker<SensorsThread, SensorsTask>(),
    worker<SettingsThread, SettingsTask>(),
    worker<SpThread, SpTask>(),
    worker<HiddenThread, HiddenTask>(),
    worker<StandThread, StandTask>(),
};

WorkerFactory workerFactory(quint8 taskCode)
{
    for (const WorkerEntry& entry : Workers) {
        if (entry.code == taskCode)
            return entry.create;
    }
    // performTask turns this null into an error report, so a missing row never leads to a call
    // through it.
    return nullptr;
}

QString frameErrorFlags(QCanBusFrame::FrameErrors errors)
{
    QStringList bits;
    for (int bit = 0; bit < 32; ++bit) {
        // The shift is done unsigned because bit 31 would not fit a signed int. Flags of 0x5 give
        // "QFlags(0x1|0x4)", and no flags give "QFlags()".
        const quint32 value = quint32(1) << bit;
        if (quint32(errors) & value)
            bits.append(QStringLiteral("0x%1").arg(value, 0, 16));
    }
    return QStringLiteral("QFlags(%1)").arg(bits.join(QLatin1Char('|')));
}

} // namespace

Core::Core(QObject* parent)
    : QObject(parent)
    , m_threadDeleter(new ThreadDeleter(this))
    , m_crash(new Crash)
    , m_elapsedTimer(new QElapsedTimer)
{
    // Frames logged before the first task get times since the dispatcher came up.
    m_elapsedTimer->start();

    m_canBusDevice = QCanBus::instance()->createDevice(setting("SERVERSIDE_CAN_PLUGIN", "socketcan"),
                                                       setting("SERVERSIDE_CAN_INTERFACE", "can0"));
    if (m_canBusDevice == nullptr) {
        qWarning().noquote() << "Core::Core, !(m_canBusDevice != nullptr)";
    } else {
        // createDevice returns an object that its caller owns; with Core as parent it is destroyed
        // along with Core.
        m_canBusDevice->setParent(this);
        connect(m_canBusDevice, &QCanBusDevice::framesReceived, this, &Core::on_framesReceived);
        connect(m_canBusDevice, &QCanBusDevice::errorOccurred, this, &Core::on_errorOccurred);
        // The signals are connected first, so that an error raised while connecting is already
        // heard. A failure here is only logged: performTask checks the device's state for each
        // task and refuses while it is not connected.
        if (!m_canBusDevice->connectDevice())
            qWarning().noquote() << "Core::Core, !m_canBusDevice->connectDevice()";
    }
    Hubs::instance()->setHubs(1);
}

Core::~Core()
{
    delete m_crash;
    delete m_elapsedTimer;
    deleteUsualThread();
    // A thread blocked on a frame write must not wait for a main thread that waits for it: cut every
    // thread off and drop the writes already queued, which releases their senders.
    for (QThread* thread : findChildren<QThread*>(QString(), Qt::FindDirectChildrenOnly))
        QObject::disconnect(thread, nullptr, this, nullptr);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // The loop above has also cut the finished signal, so the slot is called by hand; its wait
    // blocks until the recovery thread has ended.
    if (m_crashThread != nullptr)
        on_crashFinished();
    // Dropped workers end by themselves at their next time-out; a thread object must not die running.
    for (QThread* thread : findChildren<QThread*>(QString(), Qt::FindDirectChildrenOnly))
        thread->wait();
}

void Core::performTask(const Task* task)
{
    const quint8 taskCode = task->code();
    // Takes the identifier from the task at hand, not from m_identifier, which may still belong to
    // a running worker. The report is a temporary that lives until the emit returns.
    auto answer = [&](Report&& report) {
        report.setIdentifier(task->identifier());
        emit s_report(&report);
    };
    auto refuse = [&](const QString& errorString) {
        ErrorReport report;
        report.setErrorString(errorString);
        answer(std::move(report));
    };

    // Cancel comes before the bus check, so it is answered even without a bus. With no worker, or
    // with recovery already running, there is nothing to stop and the answer is the same; it does
    // not wait for the recovery to end.
    if (taskCode == RecordCode::Cancel) {
        if (m_crashThread == nullptr && m_usualThread != nullptr) {
            startCrashThread();
            deleteUsualThread();
        }
        answer(CancelReport());
        return;
    }
    if (m_canBusDevice == nullptr || m_canBusDevice->state() != QCanBusDevice::ConnectedState) {
        refuse(Hardware::ServerSide::Error::CanNotAccessDataBus()
               + QStringLiteral("\nCore::performTask, taskCode == %1, nullptr == m_canBusDevice || "
                                "m_canBusDevice->state() != QCanBusDevice::ConnectedState")
                     .arg(taskCode));
        return;
    }
    if (m_crashThread != nullptr) {
        refuse(Hardware::ServerSide::Error::RunningSystemRecovery()
               + QStringLiteral("\nCore::performTask, taskCode == %1, m_crashThread != nullptr\n").arg(taskCode)
               + m_crashThread->state());
        return;
    }
    if (m_usualThread != nullptr && !m_minorThread) {
        // A running worker keeps the bus, so a sensor query is answered from the values Sensors
        // holds at this moment, without a worker of its own.
        if (taskCode == RecordCode::Sensors) {
            SensorsReport report;
            report.setHubsSensorsData(Sensors::instance()->hubsSensorsData());
            answer(std::move(report));
        } else {
            refuse(Hardware::ServerSide::Error::RunningAnotherTask()
                   + QStringLiteral("\nCore::performTask, taskCode == %1, m_minorThread == false, "
                                    "m_usualThread != nullptr")
                         .arg(taskCode));
        }
        return;
    }
    // Only a sensor worker can still be here, and any new task displaces it. Its report, if
    // already queued, is then ignored by on_report.
    if (m_usualThread != nullptr)
        deleteUsualThread();

    // Kept because the task is gone once this call returns, while an error may come later. Both
    // members are set only after the refusals above, which must leave the identifier and log of a
    // running worker untouched.
    m_identifier = task->identifier();
    m_records.clear();
    if (taskCode == RecordCode::Initialize)
        Translate::translate(static_cast<const InitializeTask*>(task)->locale());
    const WorkerFactory factory = workerFactory(taskCode);
    if (factory == nullptr) {
        emitErrorReport(Hardware::ServerSide::Error::InvalidTask()
                        + QStringLiteral("\nCore::performTask, taskCode == %1").arg(taskCode));
        return;
    }
    UsualThread* const worker = factory(*task, this);
    m_usualThread = worker;
    // Each connection names its worker: for a signal queued before the worker was dropped, sender() is
    // null once the connections are cut, and so is m_usualThread while a recovery runs.
    connect(worker, &UsualThread::s_report, this, [this, worker](Report* report) { on_report(worker, report); });
    // Blocking, so that the worker's emit returns only after the frame has been handled here and
    // the write result handed back to it.
    connect(
        worker, &UsualThread::s_writeCanBusFrame, this,
        [this, worker](const QCanBusFrame& frame) { on_usualWriteCanBusFrame(worker, frame); },
        Qt::BlockingQueuedConnection);
    connect(worker, &UsualThread::s_error, this, [this, worker](const QString& error) { on_error(worker, error); });
    // Marks a worker that a later task may displace. The flag is not reset when a worker goes, so
    // it means something only while m_usualThread is set.
    m_minorThread = taskCode == RecordCode::Sensors;
    // Restarted so that log times count from the start of the task: a frame seen 250 ms later is
    // logged with 250.
    m_elapsedTimer->start();
    m_usualThread->start(QThread::InheritPriority);
}

bool Core::isCurrent(const UsualThread* worker) const
{
    // Compares addresses and never looks into the worker, which may have been dropped already.
    return worker != nullptr && worker == m_usualThread;
}

void Core::on_report(const UsualThread* worker, Report* report)
{
    // A report queued by a worker just before it was dropped answers for nothing: its task was cancelled
    // or has already been answered with an error.
    if (!isCurrent(worker))
        return;
    // Dropped before the emit, so that a task arriving from within it finds no worker in its way.
    // The report is still used afterwards and must outlive this call.
    deleteUsualThread();
    report->setRecords(RecordInterpreter::recordsToStringList(m_records));
    emit s_report(report);
}

void Core::on_error(const UsualThread* worker, const QString& error)
{
    if (!isCurrent(worker))
        return;
    if (m_crashThread == nullptr)
        startCrashThread();
    deleteUsualThread();
    emitErrorReport(error);
}

// Answers the task last accepted by performTask, with the identifier and log kept in the members.
void Core::emitErrorReport(const QString& errorString)
{
    ErrorReport report;
    report.setIdentifier(m_identifier);
    report.setErrorString(errorString);
    report.setRecords(RecordInterpreter::recordsToStringList(m_records));
    emit s_report(&report);
}

// Call only while m_crashThread is null, as each caller checks: a second start would overwrite the
// pointer to a running recovery.
void Core::startCrashThread()
{
    m_crashThread = new CrashThread(this);
    connect(m_crashThread, &CrashThread::s_writeCanBusFrame, this, &Core::on_crashWriteCanBusFrame,
            Qt::BlockingQueuedConnection);
    connect(m_crashThread, &QThread::finished, this, &Core::on_crashFinished);
    m_crashThread->start(QThread::InheritPriority);
}

void Core::on_crashFinished()
{
    // The finished signal is emitted just before the thread really ends, so wait for the end
    // before giving the object up. Until this slot runs, m_crashThread stays set and new tasks are
    // still refused.
    m_crashThread->wait();
    m_crashThread->deleteLater();
    m_crashThread = nullptr;
}

void Core::deleteUsualThread()
{
    // The pointer may be null here, as on a bus error with no task running, so the deleter has to
    // accept null.
    m_threadDeleter->deleteThread(m_usualThread);
    m_usualThread = nullptr;
}

void Core::appendRecord(const QCanBusFrame& frame, bool output)
{
    // The elapsed milliseconds are cut to 32 bits, which wrap after about 49 days without a new
    // task.
    m_records.append(Record(quint32(m_elapsedTimer->elapsed()), frame, output));
    cutRecords();
}

void Core::cutRecords()
{
    // One removal is enough because every append is followed by this call: 101 records become 100,
    // and the oldest goes.
    if (m_records.size() > MaxRecords)
        m_records.removeFirst();
}

void Core::on_framesReceived()
{
    if (m_canBusDevice->framesAvailable() == 0)
        return;
    QList<QCanBusFrame> frames;
    for (const QCanBusFrame& frame : m_canBusDevice->readAllFrames()) {
        // Only data frames are logged and passed on; a frame of another type leaves just a warning
        // with its error bits.
        if (frame.frameType() == QCanBusFrame::DataFrame) {
            frames.append(frame);
            appendRecord(frame, false);
        } else {
            qWarning().noquote() << QStringLiteral(
                                        "Core::on_framesReceived, frameType == %1, frameType != QCanBusFrame::DataFrame")
                                        .arg(int(frame.frameType()));
            qWarning().noquote() << frameErrorFlags(frame.error());
        }
    }
    if (frames.isEmpty())
        return;

    bool failure = false;
    // Tested even while recovery runs, although the result is then unused. The first hit ends the
    // loop, so later frames of the batch are not tested.
    for (const QCanBusFrame& frame : frames) {
        if (m_crash->crash(frame)) {
            failure = true;
            break;
        }
    }
    if (m_crashThread != nullptr) {
        m_crashThread->updateCanBusFrameBuffer(frames);
        return;
    }
    if (failure) {
        // The failing batch goes to no thread. Without a worker the recovery starts silently, as
        // there is no task to answer.
        startCrashThread();
        if (m_usualThread != nullptr) {
            deleteUsualThread();
            emitErrorReport(m_crash->lastError());
        }
        return;
    }
    // Without a worker the frames stay in the log only, until the next accepted task clears it.
    if (m_usualThread != nullptr)
        m_usualThread->updateCanBusFrameBuffer(frames);
}

void Core::on_errorOccurred(QCanBusDevice::CanBusError)
{
    // During recovery a further bus error starts nothing and reports nothing.
    deleteUsualThread();
    if (m_crashThread != nullptr)
        return;
    startCrashThread();
    emitErrorReport(Hardware::ServerSide::Error::DataBusError()
                    + QStringLiteral("\nCore::on_errorOccurred, error == %1").arg(m_canBusDevice->errorString()));
}

void Core::on_usualWriteCanBusFrame(UsualThread* worker, const QCanBusFrame& frame)
{
    // A dropped worker no longer reaches the bus; its send reports the result of its last real write.
    if (!isCurrent(worker))
        return;
    // Logged before the write, so that the report also shows a frame the bus did not take.
    appendRecord(frame, true);
    const bool written = m_canBusDevice != nullptr && m_canBusDevice->writeFrame(frame);
    worker->updateWriteCanBusFrameState(written);
}

void Core::on_crashWriteCanBusFrame(const QCanBusFrame& frame)
{
    if (m_canBusDevice == nullptr || m_crashThread == nullptr)
        return;
    // Recovery frames are written without being logged.
    m_crashThread->updateWriteCanBusFrameState(m_canBusDevice->writeFrame(frame));
}
