#include "hardware/UsualThread.h"

#include "hardware/Hubs.h"
#include "hardware/NoteBook.h"
#include "records/Report.h"

#include <atomic>

namespace {
std::atomic<quint8> commandIdentifier{0};
constexpr quint8 LastCommandIdentifier = 254;
constexpr quint16 StartPause = 5;
} // namespace

UsualThread::UsualThread(QObject* parent)
    : Thread(parent)
{
}

void UsualThread::run()
{
    delay(StartPause);
    if (clearsNote())
        NoteBook::instance()->clear();
    m_error.clear();
    const bool twoHubs = plus();
    if (twoHubs)
        Hubs::instance()->beginTwoHubs();
    if (validateTask()) {
        report().reset();
        procedure();
    }
    if (twoHubs)
        Hubs::instance()->endTwoHubs();
    if (!m_error.isEmpty())
        emit s_error(m_error);
    else
        emit s_report(&report());
}

QString UsualThread::className() const
{
    return QString::fromLatin1(metaObject()->className());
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
