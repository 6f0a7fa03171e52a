// The transmitter voltage index for a measured load: the requested voltage, the current and power limits,
// the rounding and the index range, in the single-precision arithmetic the transmitter setting uses.

#include "procedures/EriThread.h"

#include <QtTest>

#include <cmath>

namespace {

// Opens the arithmetic of the worker to the test; nothing is run.
class VoltageIndex : public EriThread
{
public:
    using EriThread::voltageIndex;
};

} // namespace

class EriVoltageIndexTest : public QObject
{
    Q_OBJECT

private slots:
    void voltageIndex_data();
    void voltageIndex();
};

void EriVoltageIndexTest::voltageIndex_data()
{
    QTest::addColumn<float>("resistance");
    QTest::addColumn<float>("outputVoltage");
    QTest::addColumn<float>("maximumOutputPower");
    QTest::addColumn<int>("index");

    // The index of 100 mV is 0.41, below the lowest the transmitter takes.
    QTest::newRow("100 mV on 1000 ohm") << 1000.0f << 100.0f << 2e8f << 51;
    QTest::newRow("400000 mV on 1000 ohm") << 1000.0f << 400000.0f << 2e8f << 1638;
    // 5000 mA would flow: 1800 mA at 18000 mV.
    QTest::newRow("current limited") << 10.0f << 50000.0f << 2e8f << 74;
    // 1800 mA at 180000 mV is 3.24e8: the power limit leaves 141421.36 mV.
    QTest::newRow("current and power limited") << 100.0f << 500000.0f << 2e8f << 579;
    QTest::newRow("power limited by the setting") << 1000.0f << 400000.0f << 1e6f << 129;
    // Exactly 1800 mA is not yet limited by the current; the power limit takes over.
    QTest::newRow("1800 mA") << 100.0f << 180000.0f << 2e8f << 579;
    // 2047.00012 after the arithmetic.
    QTest::newRow("full scale") << 1e5f << 500000.0f << 2e8f << 2047;
    QTest::newRow("above full scale") << 1e5f << 600000.0f << 2e8f << 2047;
    // No resistance: the current limit leaves no voltage at all.
    QTest::newRow("short circuit") << 0.0f << 100.0f << 2e8f << 51;
    // Exactly 60.5 and 100.5 after the arithmetic: halves go up.
    QTest::newRow("60.5") << 1000.0f << 14777.7236f << 2e8f << 61;
    QTest::newRow("below 60.5") << 1000.0f << std::nextafter(14777.7236f, 0.0f) << 2e8f << 60;
    QTest::newRow("100.5") << 1000.0f << 24548.1191f << 2e8f << 101;
}

void EriVoltageIndexTest::voltageIndex()
{
    QFETCH(float, resistance);
    QFETCH(float, outputVoltage);
    QFETCH(float, maximumOutputPower);
    QFETCH(int, index);
    QCOMPARE(int(VoltageIndex::voltageIndex(resistance, outputVoltage, maximumOutputPower)), index);
}

QTEST_APPLESS_MAIN(EriVoltageIndexTest)
#include "EriVoltageIndexTest.moc"
