#pragma once
// Exact comparison of single-precision results: QCOMPARE on floats is fuzzy, and the statistics must match to the bit.

#include <QString>
#include <QtTest>

#include <cmath>

namespace ExactFloat {

// Equal values of equal sign, or both NaN.
inline bool same(float actual, float expected)
{
    if (std::isnan(actual) || std::isnan(expected))
        return std::isnan(actual) && std::isnan(expected);
    return actual == expected && std::signbit(actual) == std::signbit(expected);
}

inline QString show(float value)
{
    return QString::number(double(value), 'g', 17);
}

} // namespace ExactFloat

#define COMPARE_FLOAT(actual, expected)                                                                              \
    do {                                                                                                             \
        const float actualValue = (actual);                                                                          \
        const float expectedValue = (expected);                                                                      \
        QVERIFY2(ExactFloat::same(actualValue, expectedValue),                                                       \
                 qPrintable(QStringLiteral("%1 gives %2, expected %3")                                               \
                                .arg(QStringLiteral(#actual), ExactFloat::show(actualValue),                         \
                                     ExactFloat::show(expectedValue))));                                             \
    } while (false)
