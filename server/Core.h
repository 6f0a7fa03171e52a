#pragma once
// The dispatcher between the task server and the instrument: answers or refuses each task, owns the CAN
// device and turns results into reports. Main thread only; workers reach it through queued signals.

#include <QObject>

class QCanBusDevice;
class Report;
class Task;
class ThreadDeleter;

class Core : public QObject
{
    Q_OBJECT

public:
    explicit Core(QObject* parent = nullptr);

    // The task lives only during the call: whatever is kept is copied.
    void performTask(const Task* task);

signals:
    // Connect directly: most reports emitted here live only for the duration of the emit.
    void s_report(const Report* report);

private:
    void emitErrorReport(const QString& errorString);

    QCanBusDevice* m_canBusDevice = nullptr;
    ThreadDeleter* m_threadDeleter = nullptr;
    quint32 m_identifier = 0;
    bool m_minorThread = false;
};
