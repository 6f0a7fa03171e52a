#pragma once
// The raw form of a value a simulated receiver measures, as the sample sources give it. Stateless; any thread.

#include <QtGlobal>

#include <cmath>

namespace SimRaw {

// The value over the receiver's factor, rounded and saturated to the 24 bits of a sample.
inline qint32 sample(double value, float factor)
{
    constexpr double MaxRaw = 8388607;
    constexpr double MinRaw = -8388608;
    return qint32(qBound(MinRaw, std::round(value / double(factor)), MaxRaw));
}

} // namespace SimRaw
