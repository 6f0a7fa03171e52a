#pragma once
// Configuration of the Merlin model; not in force in this build (Hardware.h is), nothing reads it.
// Constants only; every thread may use them.

#include <QString>

namespace MerlinHardware {
namespace ServerSide {
namespace Property {
inline const QString Name = QStringLiteral("Merlin");
} // namespace Property
} // namespace ServerSide
} // namespace MerlinHardware
