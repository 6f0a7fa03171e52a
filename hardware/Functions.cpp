#include "hardware/Functions.h"

#include <cmath>

// Every step in single precision and in this order: the stacking decisions of the procedures rest on these
// very numbers.

float Functions::average(const QVector<float>& values)
{
    float sum = 0.0f;
    for (float value : values)
        sum += value;
    return sum / float(values.size());
}

float Functions::coefficientOfVariation(const QVector<float>& values)
{
    if (values.size() < 2)
        return 0.0f;
    const float mean = average(values);
    float sum = 0.0f;
    for (float value : values) {
        const float deviation = value - mean;
        sum += deviation * deviation;
    }
    const float variance = sum / float(values.size() - 1);
    const float deviation = float(std::sqrt(double(variance)));
    return std::fabs(deviation / mean) * 100.0f;
}

float Functions::magic(float t1, float t2, float t3, float y1, float y2, float y3, bool negative)
{
    const float k = (y3 - y1) / (t3 - t1);
    const float r = (y1 - t1 * k) - 0.5f * ((y3 + y2) - (t3 + t2) * k);
    return negative ? -r : r;
}
