#pragma once
// The statistics of sample vectors: mean, coefficient of variation and the drift-free estimate of a half-cycle.
// Stateless; any thread may call it. The arithmetic is unguarded: empty vectors and equal times give NaN or infinity.

#include <QVector>

class Functions
{
public:
    Functions() = delete;

    static float average(const QVector<float>& values);
    // In percent, from the sample standard deviation; 0.0 for fewer than two values.
    static float coefficientOfVariation(const QVector<float>& values);
    // Half the distance by which y2 lies below the line through (t1, y1) and (t3, y3): with alternating polarity
    // and a drift linear in time, the response without the drift. negative flips the sign, for the caller whose
    // middle half-cycle is the positive one.
    static float magic(float t1, float t2, float t3, float y1, float y2, float y3, bool negative);
};
