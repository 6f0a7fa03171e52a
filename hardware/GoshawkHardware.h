#pragma once
// Configuration of the Goshawk model; not in force in this build (Hardware.h is), nothing reads it.
// Constants only; every thread may use them.

#include <QString>

namespace GoshawkHardware {
namespace ServerSide {
namespace Property {
inline const QString Name = QStringLiteral("Goshawk");
} // namespace Property
} // namespace ServerSide
} // namespace GoshawkHardware
