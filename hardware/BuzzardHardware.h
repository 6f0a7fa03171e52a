#pragma once
// Configuration of the Buzzard model; not in force in this build (Hardware.h is), nothing reads it.
// Constants only; every thread may use them.

#include <QString>

namespace BuzzardHardware {
namespace ServerSide {
namespace Property {
inline const QString Name = QStringLiteral("Buzzard");
} // namespace Property
} // namespace ServerSide
} // namespace BuzzardHardware
