#pragma once
// The one shape of every rule table: a row holds the condition that a valid subject satisfies and the
// diagnostic that names the broken condition, with its arguments. Stateless; any thread.
//
//     struct Subject { const LabTask& task; };              // whatever the rows look at
//     const TaskRules::Rule<Subject> Rules[] = {
//         {[](const Subject& s) { return s.task.cycles() != 0; }, "LabThread::validateTask, test == %1, 0 == cycles",
//          [](const Subject& s) { return TaskRules::arguments(s.task.test()); }},
//     };
//     return acceptTask(TaskRules::violation(Rules, subject));    // in a worker's validateTask
//
// Write the condition as what must hold, so that a NaN, which satisfies no comparison, breaks it. Rows apply
// in table order; a table may also be a std::vector<const Rule<Subject>*> of shared rows. The functions of a
// row capture nothing. A row that words the failure for the user itself (failure messages do) names that
// text in error.

#include <QString>
#include <QStringList>

#include <iterator>

namespace TaskRules {

// The values that fill a diagnostic's %1, %2, ..., already written as text.
using Arguments = QStringList;

template <typename Subject>
struct Rule
{
    bool (*holds)(const Subject& subject);
    const char* diagnostic;
    Arguments (*arguments)(const Subject& subject) = nullptr; // null: the diagnostic has no arguments
    QString (*error)() = nullptr;                              // null: the table's caller words the failure
};

// Integers in decimal, floating-point numbers in general format with six significant digits, texts as they are.
inline QString argument(int value)
{
    return QString::number(value);
}

inline QString argument(uint value)
{
    return QString::number(value);
}

inline QString argument(double value)
{
    return QStringLiteral("%1").arg(value);
}

inline QString argument(const QString& value)
{
    return value;
}

template <typename... Values>
Arguments arguments(const Values&... values)
{
    return Arguments{argument(values)...};
}

// The text with every %n replaced at once by the n-th argument, so that an argument holding "%2" stays as it is.
QString fill(const char* text, const Arguments& arguments);

template <typename Subject>
QString diagnostic(const Rule<Subject>& rule, const Subject& subject)
{
    return fill(rule.diagnostic, rule.arguments != nullptr ? rule.arguments(subject) : Arguments());
}

template <typename Subject>
const Rule<Subject>* rowOf(const Rule<Subject>& rule)
{
    return &rule;
}

template <typename Subject>
const Rule<Subject>* rowOf(const Rule<Subject>* rule)
{
    return rule;
}

// The first row of the table whose condition the subject breaks, or null when every row holds.
template <typename Rules, typename Subject>
auto firstBroken(const Rules& rules, const Subject& subject) -> decltype(rowOf(*std::begin(rules)))
{
    for (const auto& entry : rules) {
        const auto rule = rowOf(entry);
        if (!rule->holds(subject))
            return rule;
    }
    return nullptr;
}

// The diagnostic of the first broken row, or a null text when every row holds.
template <typename Rules, typename Subject>
QString violation(const Rules& rules, const Subject& subject)
{
    const auto rule = firstBroken(rules, subject);
    if (rule == nullptr)
        return QString();
    const QString text = diagnostic(*rule, subject);
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace TaskRules
