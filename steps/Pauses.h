#pragma once
// The pauses in ms that the workers share, so that a step waits as long wherever it stands.

#include <QtGlobal>

namespace Pauses {
// After the switches apply or reset, the channels are switched or the receivers are set.
inline constexpr quint16 Switch = 10;
// After a transmitter set that reports a change.
inline constexpr quint16 Transmitter = 10;
// After a receiver rate that reports a change.
inline constexpr quint16 Rate = 100;
// After the transmitter's discharge, the end of every pulse.
inline constexpr quint16 Discharge = 20;
} // namespace Pauses
