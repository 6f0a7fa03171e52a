#pragma once
// Configuration of the Harrier model; not in force in this build (Hardware.h is), nothing reads it.
// Constants only; every thread may use them.

#include <QString>

namespace HarrierHardware {
namespace ServerSide {
namespace Property {
inline const QString Name = QStringLiteral("Harrier");
} // namespace Property
} // namespace ServerSide
} // namespace HarrierHardware
