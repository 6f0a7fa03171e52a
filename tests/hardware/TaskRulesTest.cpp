// The one rule shape: the first broken row in table order, conditions that a NaN breaks, and diagnostics
// filled in one pass.

#include "hardware/Hex.h"
#include "hardware/TaskRules.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// What the rules below judge: a number with two limits and a name that must not be empty.
struct Value
{
    float number;
    QString name;
};

using Rule = TaskRules::Rule<Value>;

// The condition says what must hold, the text what was found when it did not. A NaN compares false
// with 0 and so breaks the rule, which the opposite test, number <= 0, would miss.
const Rule Positive{[](const Value& v) { return v.number > 0.0f; }, "number == %1, number <= 0.0f",
                    [](const Value& v) { return TaskRules::arguments(double(v.number)); }};
// The order of the arguments fixes the markers: the name fills %1, the number %2. There is no
// lower limit, so -20 passes.
const Rule Small{[](const Value& v) { return v.number < 10.0f; }, "name == %1, number == %2, number >= 10.0f",
                 [](const Value& v) { return TaskRules::arguments(v.name, double(v.number)); }};
// Has no function for arguments, as its text has no markers.
const Rule Named{[](const Value& v) { return !v.name.isEmpty(); }, "name.isEmpty()"};

// Holds copies of the three rules, so its rows have other addresses than Positive, Small and
// Named. It must stand after them, since they are initialised in the order of definition.
const Rule Rules[] = {Positive, Small, Named};

// Returns a null string when all rows hold, otherwise the filled text of the first broken one.
QString broken(const Value& value)
{
    const Rule* rule = TaskRules::firstBroken(Rules, value);
    return rule == nullptr ? QString() : TaskRules::diagnostic(*rule, value);
}

} // namespace

// The first two tests look for the broken row, in a table of rules and in tables of pointers; the
// last checks the marker filling by itself.
class TaskRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void firstBrokenRow_data();
    void firstBrokenRow();
    void tableOfSharedRows();
    void fill_data();
    void fill();
};

void TaskRulesTest::firstBrokenRow_data()
{
    QTest::addColumn<float>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("diagnostic");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    QTest::newRow("all hold") << 5.0f << "x" << QString();
    // Breaks the first and the third row; the earlier one is reported alone.
    QTest::newRow("first row first") << -1.5f << "" << "number == -1.5, number <= 0.0f";
    QTest::newRow("NaN breaks the first row") << nan << "x" << "number == nan, number <= 0.0f";
    QTest::newRow("second row") << 12.25f << "x" << "name == x, number == 12.25, number >= 10.0f";
    QTest::newRow("infinity breaks the second row") << infinity << "x" << "name == x, number == inf, number >= 10.0f";
    QTest::newRow("six significant digits") << 1234567.0f << "x" << "name == x, number == 1.23457e+06, number >= 10.0f";
    QTest::newRow("row without arguments") << 1.0f << "" << "name.isEmpty()";
}

void TaskRulesTest::firstBrokenRow()
{
    QFETCH(float, number);
    QFETCH(QString, name);
    QFETCH(QString, diagnostic);
    const QString found = broken(Value{number, name});
    QCOMPARE(found, diagnostic);
    // QCOMPARE takes a null and an empty string as equal, so this line tells "no row broken" from
    // an empty diagnostic.
    QCOMPARE(found.isNull(), diagnostic.isNull());
}

void TaskRulesTest::tableOfSharedRows()
{
    // A table of pointers applies its rows in its own order.
    const std::vector<const Rule*> rows{&Named, &Small, &Positive};
    // Breaks Named and Positive but holds for Small. With Named in front Named is found; without
    // it the search passes over Small and ends at Positive.
    const Value value{-20.0f, QString()};
    const Rule* rule = TaskRules::firstBroken(rows, value);
    QVERIFY(rule == &Named);
    // The result points to the shared rule itself, so it outlives the temporary vector.
    QVERIFY(TaskRules::firstBroken(std::vector<const Rule*>{&Small, &Positive}, value) == &Positive);
    QVERIFY(TaskRules::firstBroken(std::vector<const Rule*>{}, value) == nullptr);
}

void TaskRulesTest::fill_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("filled");

    QTest::newRow("in order") << "a == %1, b == %2" << QStringList{"1", "2"} << "a == 1, b == 2";
    // Filling one marker after the other would find the %2 inside the first argument and give x7y.
    QTest::newRow("an argument is not read again") << "command == %1, hub == %2" << QStringList{"x%2y", "7"}
                                                   << "command == x%2y, hub == 7";
    QTest::newRow("a percent sign that is no marker") << "(last - first) % 2 != 0, %1" << QStringList{"4"}
                                                      << "(last - first) % 2 != 0, 4";
    QTest::newRow("a marker without an argument stays") << "%1 and %2" << QStringList{"a"} << "a and %2";
    // %10 must be read as ten; taken as %1 and a zero, the text would end in a0.
    QTest::newRow("two-digit marker") << "%1%2%3%4%5%6%7%8%9%10."
                                      << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}
                                      << "abcdefghij.";
    QTest::newRow("marker at the end") << "hardwareIdentifier == 0x%1" << QStringList{hex(5)}
                                       << "hardwareIdentifier == 0x05";
    QTest::newRow("a lone percent sign at the end") << "%" << QStringList{"a"} << "%";
}

void TaskRulesTest::fill()
{
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QFETCH(QString, filled);
    // The temporary byte array lives until the whole call is done, so the pointer into it stays
    // valid.
    QCOMPARE(TaskRules::fill(text.toLatin1().constData(), arguments), filled);
}

QTEST_GUILESS_MAIN(TaskRulesTest)
#include "TaskRulesTest.moc"
