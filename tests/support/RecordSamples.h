#pragma once
// One record of every task and report class with every field away from its default, for the round trip and
// the fuzz tests; and a comparison of the fields of two records of the same class through their getters.

#include "records/TaskReport.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

struct RecordSample
{
    QString name;
    bool task = false;
    std::shared_ptr<const TaskReport> record;
    // True when the other record, of the same class, holds the same field values as record.
    std::function<bool(const TaskReport& other)> sameFields;
};

namespace RecordSamples {

// Fourteen tasks in code order, then fifteen reports in code order.
QVector<RecordSample> all();

// A fresh object of the sample's class, from the factory of its code.
std::unique_ptr<TaskReport> create(const RecordSample& sample);

} // namespace RecordSamples
