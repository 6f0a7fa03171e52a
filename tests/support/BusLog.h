#pragma once
// Reading the simulator's log of received frames and the server's CAN log: the commands of a worker, told
// from the recovery's by their command identifier, the transmitter's settings, waits for a command, and the
// frames and log lines as text for tables. Used from the test's main thread.

#include "ModuleSim.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

namespace BusLog {

// The command identifier of every recovery command.
constexpr quint8 RecoveryIdentifier = 255;

// Whether the recovery sent the frame: a command with the recovery's identifier, or the receivers' stop
// broadcast, which carries no command identifier.
bool isRecovery(const SimFrame& frame);
// Whether the recovery sent every frame.
bool recoveryOnly(const QList<SimFrame>& frames);
// The name of the frame's command ("TSet"), or "?" for a code no command has.
QString commandName(const SimFrame& frame);
// The command names of the frames, one per frame.
QStringList commandNames(const QList<SimFrame>& frames);
// Frames to that identifier (hub * 100 + module) with that command code, oldest first.
QList<SimFrame> commands(const ModuleSim& sim, quint32 frameId, quint8 code);
// Every frame before the first of a recovery, oldest first: what a worker sent before its failure started one.
QList<SimFrame> beforeRecovery(const ModuleSim& sim);
// The voltage index of every TSet to the transmitter, oldest first.
QList<int> voltageIndexes(const ModuleSim& sim);
// "identifier:code" with "/byte" for each data byte after the command identifier, one per frame.
QStringList words(const QList<SimFrame>& frames);
// Waits until the k-th such command (from 1) has arrived and gives it; a null frame when none did in time.
SimFrame waitForCommand(ModuleSim& sim, quint32 frameId, quint8 code, int k = 1, int timeout = 5000);

// "frame identifier: payload bytes", the identifier in decimal and the bytes in hex: "1: 20 01 07 ff".
QStringList frames(const QList<SimFrame>& frames);
// The same, but with the command identifiers renumbered 01, 02, ... in order of first appearance, as a
// fresh server would number them; the recovery's 255 stays. Tables so compare without a fresh server.
QStringList renumberedFrames(const QList<SimFrame>& frames);
// The server's CAN log lines after their time stamp column; a line whose column is not a stamp stays whole.
QStringList withoutTimeStamps(const QStringList& lines);
// The log lines without time stamps and with the command identifier column renumbered as above.
QStringList renumberedLog(const QStringList& lines);

// A command as a line of a story, "module name data bytes" with the command identifier left out: "2 SCfg 0 1".
QString storyLine(const SimFrame& frame);
// Arrival times of the frames to these modules, each with its story line, oldest first.
QList<QPair<double, QString>> timedStory(const ModuleSim& sim, const QSet<quint8>& modules);
// The story lines of the frames to these modules, oldest first.
QStringList story(const ModuleSim& sim, const QSet<quint8>& modules);
// The gaps from each frame of that story with this line to the frame after it.
QList<double> gapsAfter(const ModuleSim& sim, const QSet<quint8>& modules, const QString& line);
// Arrival times of every command with that code to that identifier, oldest first.
QList<double> times(const ModuleSim& sim, quint32 frameId, quint8 code);
// Whether there are gaps and each lies in [least, most); the first that does not is told in the output.
bool within(const QList<double>& gaps, double least, double most);

} // namespace BusLog
