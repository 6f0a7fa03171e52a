#pragma once
// Configuration of the production test stand; not in force in this build (Hardware.h is), nothing reads it.
// Constants only; every thread may use them.

#include <QString>

namespace STANDHardware {
namespace ServerSide {
namespace Property {
inline const QString Name = QStringLiteral("STAND");
} // namespace Property
} // namespace ServerSide
} // namespace STANDHardware
