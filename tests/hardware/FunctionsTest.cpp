// Mean, coefficient of variation and the half-cycle estimate, to the bit of their single-precision results.

#include "ExactFloat.h"

#include "hardware/Functions.h"

#include <QtTest>

#include <limits>

namespace {

// Expected values may be NaN because COMPARE_FLOAT accepts NaN against NaN, where a plain == would
// fail.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

} // namespace

// Data rows pair inputs with exact expected floats, and each test passes one row to a function and
// compares through COMPARE_FLOAT. A change in summing order or precision can therefore fail a row
// even when the result is mathematically just as good.
class FunctionsTest : public QObject
{
    Q_OBJECT

private slots:
    void average_data();
    void average();
    void coefficientOfVariation_data();
    void coefficientOfVariation();
    void magic_data();
    void magic();
};

void FunctionsTest::average_data()
{
    QTest::addColumn<QVector<float>>("values");
    QTest::addColumn<float>("average");
    // No values means 0 / 0, so the mean is NaN and not 0.
    QTest::newRow("empty") << QVector<float>{} << NaN;
    QTest::newRow("one zero") << QVector<float>{0.0f} << 0.0f;
    QTest::newRow("1 and 3") << QVector<float>{1.0f, 3.0f} << 2.0f;
    // In single precision and in index order: 1e8 swallows the 1 first, and the 1 survives when it comes last.
    QTest::newRow("1 lost in the sum") << QVector<float>{1e8f, 1.0f, -1e8f} << 0.0f;
    // The sum is exactly 1, and the expected number is the float nearest to 1/3 written out in
    // full.
    QTest::newRow("1 kept in the sum") << QVector<float>{1e8f, -1e8f, 1.0f} << 0.3333333432674408f;
}

void FunctionsTest::average()
{
    QFETCH(QVector<float>, values);
    QFETCH(float, average);
    COMPARE_FLOAT(Functions::average(values), average);
}

void FunctionsTest::coefficientOfVariation_data()
{
    QTest::addColumn<QVector<float>>("values");
    QTest::addColumn<float>("coefficientOfVariation");
    // Fewer than two values give 0 rather than NaN, unlike the mean of an empty list.
    QTest::newRow("empty") << QVector<float>{} << 0.0f;
    QTest::newRow("one value") << QVector<float>{5.0f} << 0.0f;
    // The result is a percentage using the sample deviation (divisor n - 1): mean 2, squared
    // deviations 1 + 1 = 2, divided by 1, root 1.41421, over 2, times 100 = 70.71068.
    QTest::newRow("1 and 3") << QVector<float>{1.0f, 3.0f} << 70.71068f;
    // The mean is -2, yet the result stays positive.
    QTest::newRow("-1 and -3") << QVector<float>{-1.0f, -3.0f} << 70.71068f;
    QTest::newRow("all equal") << QVector<float>{2.0f, 2.0f, 2.0f} << 0.0f;
    // A non-zero deviation over a zero mean gives infinity; in the next row both are zero, which
    // gives NaN.
    QTest::newRow("mean 0") << QVector<float>{-1.0f, 1.0f} << Infinity;
    QTest::newRow("all 0") << QVector<float>{0.0f, 0.0f} << NaN;
}

void FunctionsTest::coefficientOfVariation()
{
    QFETCH(QVector<float>, values);
    QFETCH(float, coefficientOfVariation);
    COMPARE_FLOAT(Functions::coefficientOfVariation(values), coefficientOfVariation);
}

void FunctionsTest::magic_data()
{
    QTest::addColumn<float>("t1");
    QTest::addColumn<float>("t2");
    QTest::addColumn<float>("t3");
    QTest::addColumn<float>("y1");
    QTest::addColumn<float>("y2");
    QTest::addColumn<float>("y3");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<float>("result");
    // The line from the first to the last point is at 11 when t = 1. The middle point lies 11 -
    // (-8) = 19 below it, and half of that is 9.5.
    QTest::newRow("middle below the line") << 0.0f << 1.0f << 2.0f << 10.0f << -8.0f << 12.0f << false << 9.5f;
    QTest::newRow("negated") << 0.0f << 1.0f << 2.0f << 10.0f << -8.0f << 12.0f << true << -9.5f;
    // Amplitude 3 on the drift 1 + 2t: the drift drops out.
    QTest::newRow("linear drift") << 0.0f << 1.0f << 2.0f << 4.0f << 0.0f << 8.0f << false << 3.0f;
    // The line is taken at the middle point's own time: 8 * 1/4 = 2, half of which is 1. Simply
    // averaging the end values would give 2.
    QTest::newRow("uneven times") << 0.0f << 1.0f << 4.0f << 0.0f << 0.0f << 8.0f << false << 1.0f;
    // The time span is the divisor, so a span of 0 gives 0 / 0.
    QTest::newRow("equal first and last times") << 1.0f << 1.0f << 1.0f << 1.0f << 2.0f << 3.0f << false << NaN;
}

void FunctionsTest::magic()
{
    QFETCH(float, t1);
    QFETCH(float, t2);
    QFETCH(float, t3);
    QFETCH(float, y1);
    QFETCH(float, y2);
    QFETCH(float, y3);
    QFETCH(bool, negative);
    QFETCH(float, result);
    COMPARE_FLOAT(Functions::magic(t1, t2, t3, y1, y2, y3, negative), result);
}

QTEST_GUILESS_MAIN(FunctionsTest)
#include "FunctionsTest.moc"
