#include "hardware/UsualThread.h"

#include <atomic>

namespace {
std::atomic<quint8> commandIdentifier{0};
constexpr quint8 LastCommandIdentifier = 254;
} // namespace

UsualThread::UsualThread(QObject* parent)
    : Thread(parent)
{
}

bool UsualThread::delay(quint16 ms)
{
    QThread::msleep(ms);
    return true;
}

quint8 UsualThread::newCommandIdentifier() const
{
    // A dropped worker may still draw identifiers while the current one does: advance atomically.
    quint8 previous = commandIdentifier.load();
    quint8 next;
    do {
        next = previous == LastCommandIdentifier ? 0 : quint8(previous + 1);
    } while (!commandIdentifier.compare_exchange_weak(previous, next));
    return next;
}
