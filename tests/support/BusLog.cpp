#include "BusLog.h"

#include <QTest>

#include <algorithm>

namespace BusLog {

bool isRecovery(const SimFrame& frame)
{
    const QByteArray data = frame.payload();
    if (frame.frameId() == SimCodes::Identifier::Broadcast)
        return data == QByteArray(1, char(SimCodes::Command::RStop));
    return data.size() >= 2 && quint8(data.at(1)) == RecoveryIdentifier;
}

bool recoveryOnly(const QList<SimFrame>& frames)
{
    return std::all_of(frames.cbegin(), frames.cend(), isRecovery);
}

QString commandName(const SimFrame& frame)
{
    const QByteArray data = frame.payload();
    const SimCodes::Exchange* exchange = data.isEmpty() ? nullptr : SimCodes::exchange(quint8(data.at(0)));
    return exchange != nullptr ? QLatin1String(exchange->name) : QStringLiteral("?");
}

QStringList commandNames(const QList<SimFrame>& frames)
{
    QStringList names;
    for (const SimFrame& frame : frames)
        names.append(commandName(frame));
    return names;
}

QList<SimFrame> commands(const ModuleSim& sim, quint32 frameId, quint8 code)
{
    QList<SimFrame> frames;
    for (const SimFrame& frame : sim.received()) {
        if (frame.frameId() == frameId && !frame.payload().isEmpty() && quint8(frame.payload().at(0)) == code)
            frames.append(frame);
    }
    return frames;
}

QList<SimFrame> workerFrames(const ModuleSim& sim)
{
    // A worker's frames all go out before the recovery that its failure starts, whose first command
    // carries the recovery's identifier (its receiver broadcast carries none).
    QList<SimFrame> frames;
    for (const SimFrame& frame : sim.received()) {
        const QByteArray data = frame.payload();
        if (data.size() >= 2 && quint8(data.at(1)) == RecoveryIdentifier)
            break;
        frames.append(frame);
    }
    return frames;
}

QList<int> voltageIndexes(const ModuleSim& sim)
{
    QList<int> indexes;
    for (const SimFrame& frame : commands(sim, SimCodes::Identifier::Transmitter, SimCodes::Command::TSet)) {
        const QByteArray data = frame.payload();
        if (data.size() == 4)
            indexes.append(quint8(data.at(2)) << 8 | quint8(data.at(3)));
    }
    return indexes;
}

QStringList words(const QList<SimFrame>& frames)
{
    QStringList result;
    for (const SimFrame& frame : frames) {
        const QByteArray data = frame.payload();
        QString word = QString::number(frame.frameId()) + QLatin1Char(':')
                       + (data.isEmpty() ? QString() : QString::number(quint8(data.at(0))));
        for (int i = 2; i < data.size(); ++i)
            word += QLatin1Char('/') + QString::number(quint8(data.at(i)));
        result.append(word);
    }
    return result;
}

SimFrame waitForCommand(ModuleSim& sim, quint32 frameId, quint8 code, int k, int timeout)
{
    QList<SimFrame> frames;
    const bool arrived = QTest::qWaitFor(
        [&] {
            frames = commands(sim, frameId, code);
            return frames.size() >= k;
        },
        timeout);
    return arrived ? frames.at(k - 1) : SimFrame();
}

} // namespace BusLog
