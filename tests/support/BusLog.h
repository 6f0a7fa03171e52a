#pragma once
// Reading the simulator's log of received frames and the server's CAN log: the commands of a worker, told
// from the recovery's by their command identifier, the transmitter's settings, waits for a command, the
// frames and log lines as text for tables, and the steps a procedure's frames must follow with the pauses
// between them. Used from the test's main thread.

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
// One step of a procedure as the modules see it: its frames, in any order among themselves (a set form
// visits its members in an order of its own), and the pause after its last frame in ms. A step that
// waits for samples (RStart) has no pause of its own.
struct Step
{
    QStringList lines;
    double pause = 0;
};
constexpr double SampleWait = -1;
using Steps = QList<Step>;
// Steps of one frame each, in this order, without pauses.
Steps inOrder(const QStringList& lines);

// Steps of the module operations on hub 0, in the lines of storyLine():
// one command, the same for each module, in any order: each({4, 5}, "RRate 0");
Step each(const QList<int>& modules, const QString& command, double pause = 0);
// receivers switched on or off, an input-voltage receiver's ROff after its RSet the other way round;
Step receiversSet(const QList<int>& receivers, bool on, double pause = 0);
// a command to both switch modules: switches("SApply", 10);
Step switches(const QString& command, double pause = 0);
// the line of a configuration by the hub form, to the switch module whose block holds the relay;
QString configure(int row, int relay);
// the transmitter's voltage index, and the receivers' start broadcast;
QString voltageIndex(int index);
QString start(int samples);
// a pulse of the transmitter: the output, its on-time, the receivers' start, stop and discharge, and the
// pause after it.
Steps pulse(const QString& output, int samples, double onTime = 40, double after = 20);

// Whether the frames are the steps, each step's frames in any order, and each gap between steps lies in
// [pause - 1, pause + 15) ms, the gaps within a step below 15 ms: early only by the clock's reading of a
// frame that awaits no reply, late by what a loaded machine adds. Fails the running test with the first
// difference when not.
bool followsSteps(const QList<SimFrame>& frames, const Steps& steps);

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
