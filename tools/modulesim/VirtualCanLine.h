#pragma once
// The text form of a frame on the virtual CAN hub's socket, "<decimal id>#<flags>#<hex payload>", shared
// by the simulator and the test CAN plug-in. Pure functions; any thread.
//
// Flags as Qt's virtual plug-in writes them: R remote request, X extended, F flexible data rate, B bit-rate
// switch, E error state, L local echo. Only between the simulator and the test plug-in: e error frame
// (the identifier field carries the error flags), i invalid frame, u frame of unknown type.

#include <QByteArray>
#include <QCanBusFrame>

namespace VirtualCanLine {

QByteArray frame(const QCanBusFrame& frame);
// False when the text is no frame; a payload that is not hex is read as far as it goes.
bool parseFrame(const QByteArray& text, QCanBusFrame& frame);
// Whether Qt's own virtual plug-in can carry the frame (data and remote frames only).
bool plain(const QCanBusFrame& frame);

} // namespace VirtualCanLine
