#include "server/ThreadDeleter.h"

#include <QThread>

ThreadDeleter::ThreadDeleter(QObject* parent)
    : QObject(parent)
{
}

void ThreadDeleter::deleteThread(QThread* thread)
{
    if (thread == nullptr)
        return;
    QObject::disconnect(thread, nullptr, nullptr, nullptr);
    // Connect before testing: isRunning() turns false before the thread emits finished, so a thread seen
    // running will reach on_finished; one seen stopped is in its last steps or done and is waited for here.
    // A finished signal queued in between is delivered before the deferred deletion and finds it alive.
    connect(thread, &QThread::finished, this, &ThreadDeleter::on_finished);
    if (thread->isRunning())
        return;
    QObject::disconnect(thread, nullptr, nullptr, nullptr);
    thread->wait();
    thread->deleteLater();
}

void ThreadDeleter::on_finished()
{
    auto* thread = qobject_cast<QThread*>(sender());
    if (thread == nullptr)
        return;
    thread->wait();
    thread->deleteLater();
}
