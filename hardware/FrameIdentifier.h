#pragma once
// The CAN frame identifier of a module: hub x 100 + hardware identifier, and that identifier taken apart.
// Samples, failure messages and the log's broadcast identifiers read the identifier's low byte instead,
// which is the hardware identifier on the main unit alone: a frame of a further hub does not pass for one.
// Constants and stateless functions only; every thread may use them.

#include <QtGlobal>

namespace FrameIdentifier {

inline constexpr quint32 HubStride = 100;

// Where a frame identifier comes from or goes to.
struct Module
{
    quint8 hub;
    quint8 hardwareIdentifier;
};

constexpr quint32 of(quint8 hub, quint8 hardwareIdentifier)
{
    return quint32(hub) * HubStride + hardwareIdentifier;
}

constexpr Module module(quint32 frameIdentifier)
{
    return {quint8(frameIdentifier / HubStride), quint8(frameIdentifier % HubStride)};
}

constexpr quint8 lowByte(quint32 frameIdentifier)
{
    return quint8(frameIdentifier & 0xff);
}

} // namespace FrameIdentifier
