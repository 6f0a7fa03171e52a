/*
 * Starts the workers one by one, holds them spinning on a shared flag, releases them together and
 * joins them in turn.
 */
#include "Race.h"

#include <QAtomicInt>
#include <QThread>

#include <memory>
#include <vector>

namespace Race {

bool run(const std::function<void(int index)>& use, unsigned long timeout)
{
    QAtomicInt go;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int index = 0; index < Threads; ++index) {
        threads.emplace_back(QThread::create([&, index] {
            while (go.loadAcquire() == 0)
                QThread::yieldCurrentThread();
            use(index);
        }));
        threads.back()->start();
    }
    go.storeRelease(1);
    bool finished = true;
    // The wait stands left of &&, so every thread is waited for even after another timed out.
    for (auto& thread : threads)
        finished = thread->wait(timeout) && finished;
    return finished;
}

} // namespace Race
