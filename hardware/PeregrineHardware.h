#pragma once
// Configuration of the Peregrine model; not in force in this build (Hardware.h is), nothing reads it.
// Constants only; every thread may use them.

#include <QString>

namespace PeregrineHardware {
namespace ServerSide {
namespace Property {
inline const QString Name = QStringLiteral("Peregrine");
} // namespace Property
} // namespace ServerSide
} // namespace PeregrineHardware
