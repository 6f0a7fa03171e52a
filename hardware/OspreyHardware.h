#pragma once
// Configuration of the Osprey model; not in force in this build (Hardware.h is), nothing reads it.
// Constants only; every thread may use them.

#include <QString>

namespace OspreyHardware {
namespace ServerSide {
namespace Property {
inline const QString Name = QStringLiteral("Osprey");
} // namespace Property
} // namespace ServerSide
} // namespace OspreyHardware
