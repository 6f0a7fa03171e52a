/*
 * Echoes matching frames with their own payload, altered by whatever faults are set. The setters
 * only store state, which answer() reads for each frame: it counts the frame, then decides on
 * silence, then adjusts the length. Faults and counters share one mutex, so a reader sees them
 * consistent.
 */
#include "SimEcho.h"

#include <QMutexLocker>

namespace {
constexpr quint32 FirstEcho = 277;
constexpr quint32 LastEcho = 280;
constexpr quint32 Preliminaries[] = {99, 199};
constexpr int EchoLength = 6;
} // namespace

void SimEcho::attach(ModuleSim& sim)
{
    // The lambda holds this object's address, so the object must outlive its use as the
    // simulator's peer.
    sim.setPeer([this](const QCanBusFrame& frame) { return answer(frame); });
}

SimEcho& SimEcho::silent()
{
    const QMutexLocker locker(&m_mutex);
    m_silent = true;
    return *this;
}

SimEcho& SimEcho::silentFrom(int k)
{
    const QMutexLocker locker(&m_mutex);
    m_silentFrom = k;
    return *this;
}

SimEcho& SimEcho::wrongLength(int change)
{
    const QMutexLocker locker(&m_mutex);
    m_lengthChange = change;
    return *this;
}

SimEcho& SimEcho::normal()
{
    const QMutexLocker locker(&m_mutex);
    m_silent = false;
    m_silentFrom = 0;
    m_lengthChange = 0;
    m_frames = 0;
    m_echoes = 0;
    m_preliminaries = 0;
    return *this;
}

int SimEcho::frames() const
{
    const QMutexLocker locker(&m_mutex);
    return m_frames;
}

int SimEcho::echoes() const
{
    const QMutexLocker locker(&m_mutex);
    return m_echoes;
}

int SimEcho::preliminaries() const
{
    const QMutexLocker locker(&m_mutex);
    return m_preliminaries;
}

QList<QCanBusFrame> SimEcho::answer(const QCanBusFrame& frame)
{
    const QMutexLocker locker(&m_mutex);
    if (frame.hasExtendedFrameFormat())
        return {};
    const quint32 identifier = frame.frameId();
    for (const quint32 preliminary : Preliminaries) {
        if (identifier == preliminary)
            ++m_preliminaries;
    }
    const QByteArray payload = frame.payload();
    // The size test must precede the at() calls, which need two bytes to be there.
    if (identifier < FirstEcho || identifier > LastEcho || payload.size() != EchoLength || payload.at(0) != payload.at(1))
        return {};
    // Counted before the silence test, so unanswered frames count too: with silentFrom(3), frames
    // 1 and 2 are echoed and the third is not.
    ++m_frames;
    if (m_silent || (m_silentFrom > 0 && m_frames >= m_silentFrom))
        return {};
    QByteArray echo = payload;
    if (m_lengthChange > 0)
        echo.append(QByteArray(m_lengthChange, '\0'));
    else if (m_lengthChange < 0)
        echo.chop(qMin(-m_lengthChange, int(echo.size())));
    ++m_echoes;
    return {QCanBusFrame(identifier, echo)};
}
