#pragma once
// The task rules of the survey workers as data, and the walks over them that find the first broken rule.
// Stateless; any thread.

#include "records/HubElectrode.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cstddef>

namespace TaskRules {

using Electrodes = QPair<HubElectrode, HubElectrode>;
using Channels = QMap<quint8, Electrodes>;

// Task rules first; then the channel rules for one channel after the other; then, once every channel has
// passed, the neighbour rules for the odd channels, which share a line with their even neighbours.
enum class Scope { Task, Channel, OddChannel };

template <typename Subject>
struct Rule
{
    Scope scope;
    bool (*fails)(const Subject&);
    const char* diagnostic;
    QVector<int> (*arguments)(const Subject&);
};

// The diagnostic of the first rule of the scope that the subject breaks, or a null text.
template <typename Subject, std::size_t N>
QString violation(const Rule<Subject> (&rules)[N], Scope scope, const Subject& subject, const char* className)
{
    for (const Rule<Subject>& rule : rules) {
        if (rule.scope != scope || !rule.fails(subject))
            continue;
        QString diagnostic = QLatin1String(className) + QStringLiteral("::validateTask, ") + QLatin1String(rule.diagnostic);
        for (const int argument : rule.arguments(subject))
            diagnostic = diagnostic.arg(argument);
        return diagnostic;
    }
    return QString();
}

// The first broken rule over the whole task, in scope order; subject(channel, electrodes) builds what the
// rules look at. A null text when every rule holds.
template <typename Subject, std::size_t N, typename MakeSubject>
QString firstViolation(const Rule<Subject> (&rules)[N], const Channels& channels, MakeSubject subject,
                       const char* className)
{
    QString diagnostic = violation(rules, Scope::Task, subject(0, Electrodes()), className);
    // Keys come sorted; a key repeated on the wire comes more than once.
    QList<quint8> requested = channels.keys();
    requested.erase(std::unique(requested.begin(), requested.end()), requested.end());
    for (auto channel = requested.cbegin(); diagnostic.isNull() && channel != requested.cend(); ++channel)
        diagnostic = violation(rules, Scope::Channel, subject(*channel, channels.value(*channel)), className);
    for (auto channel = requested.cbegin(); diagnostic.isNull() && channel != requested.cend(); ++channel) {
        if (*channel % 2 == 1)
            diagnostic = violation(rules, Scope::OddChannel, subject(*channel, channels.value(*channel)), className);
    }
    return diagnostic;
}

// A rule of a task without channels, as the condition that a valid task satisfies: a NaN satisfies no
// comparison and so fails it. The diagnostic names the condition that was violated.
template <typename Subject>
struct Condition
{
    bool (*holds)(const Subject&);
    QString (*diagnostic)(const Subject&);
};

// The diagnostic of the first condition that the subject breaks, or a null text.
template <typename Subject, std::size_t N>
QString firstBroken(const Condition<Subject> (&conditions)[N], const Subject& subject)
{
    for (const Condition<Subject>& condition : conditions) {
        if (!condition.holds(subject))
            return condition.diagnostic(subject);
    }
    return QString();
}

} // namespace TaskRules
