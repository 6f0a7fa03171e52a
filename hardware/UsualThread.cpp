/*
 * Takes a worker through one run: after the resets the subclass checks its task and carries out
 * its steps, and m_error brings a failure from either place to the end. That text alone selects
 * s_error or s_report, so a run emits one of them.
 */
#include "hardware/UsualThread.h"

#include "hardware/Hardware.h"
#include "hardware/Hubs.h"
#include "hardware/NoteBook.h"
#include "records/Report.h"

#include <QDebug>

namespace {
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
        // The outcome rests on the error text alone: a failure without one would go out as a success.
        if (!procedure() && m_error.isEmpty())
            qWarning().noquote() << QStringLiteral("%1::run, !procedure(), m_error.isEmpty()").arg(className());
    }
    // The flag read before the task check is used again here, so endTwoHubs() follows
    // beginTwoHubs() after a refused task too.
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

bool UsualThread::acceptTask(const QString& diagnostic)
{
    if (diagnostic.isNull())
        return true;
    m_error = Hardware::ServerSide::Error::InvalidTask() + QLatin1Char('\n') + diagnostic;
    return false;
}

bool UsualThread::delay(quint16 ms)
{
    QThread::msleep(ms);
    return true;
}
