#pragma once
// Disposes of dropped worker threads without ever blocking the main thread on one that still runs:
// a running thread is deleted when it has finished by itself. Main thread only.

#include <QObject>

class QThread;

class ThreadDeleter : public QObject
{
    Q_OBJECT

public:
    explicit ThreadDeleter(QObject* parent = nullptr);

    // Cuts every connection of the thread and deletes it once it has finished; null is ignored.
    void deleteThread(QThread* thread);

private slots:
    void on_finished();
};
