#pragma once
// What the laboratory and the stand workers share; each keeps its own texts and translation context.

#include "hardware/Hardware.h"

#include <QtGlobal>

namespace LabStand {
// The transmitter's index for their test pulses, and what a receiver must read to have seen one: only a
// receiver at its clamp does. Voltages in mV.
inline constexpr quint16 TestPulseIndex = 102;
inline constexpr float SeenVoltage = Hardware::Receiver::InputVoltage::Property::Limit;
} // namespace LabStand
