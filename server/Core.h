#pragma once
// The dispatcher between the task server and the instrument: answers or refuses each task, starts one
// worker per task, owns the CAN device, logs its traffic and routes received frames to the thread that
// waits for them. Main thread only; workers and the recovery thread reach it through signals.

#include "hardware/Record.h"

#include <QCanBusDevice>
#include <QList>
#include <QObject>

class CrashThread;
class Crash;
class QElapsedTimer;
class Report;
class Task;
class ThreadDeleter;
class UsualThread;

class Core : public QObject
{
    Q_OBJECT

public:
    // The log keeps the last frames of a task, so that a report stays small.
    static constexpr int MaxRecords = 100;

    explicit Core(QObject* parent = nullptr);
    ~Core() override;

    // The task lives only during the call: whatever is kept is copied.
    void performTask(const Task* task);

signals:
    // Connect directly: most reports emitted here live only for the duration of the emit.
    void s_report(const Report* report);

private slots:
    void on_crashFinished();
    void on_framesReceived();
    void on_errorOccurred(QCanBusDevice::CanBusError error);
    void on_crashWriteCanBusFrame(const QCanBusFrame& frame);

private:
    // The worker's signals arrive with the worker that sent them; only the current one is heard.
    void on_report(const UsualThread* worker, Report* report);
    void on_error(const UsualThread* worker, const QString& error);
    void on_usualWriteCanBusFrame(UsualThread* worker, const QCanBusFrame& frame);
    bool isCurrent(const UsualThread* worker) const;
    void emitErrorReport(const QString& errorString);
    void startCrashThread();
    void deleteUsualThread();
    void appendRecord(const QCanBusFrame& frame, bool output);
    void cutRecords();

    QCanBusDevice* m_canBusDevice = nullptr;
    UsualThread* m_usualThread = nullptr;
    CrashThread* m_crashThread = nullptr;
    ThreadDeleter* m_threadDeleter = nullptr;
    Crash* m_crash = nullptr;
    QElapsedTimer* m_elapsedTimer = nullptr;
    quint32 m_identifier = 0;
    bool m_minorThread = false;
    QList<Record> m_records;
};
