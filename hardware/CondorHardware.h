#pragma once
// Configuration of the Condor model; not in force in this build (Hardware.h is), nothing reads it.
// Constants only; every thread may use them.

#include <QString>

namespace CondorHardware {
namespace ServerSide {
namespace Property {
inline const QString Name = QStringLiteral("Condor");
} // namespace Property
} // namespace ServerSide
} // namespace CondorHardware
