#pragma once
// What every worker repeats: its own copy of the task, its report under the task's identifier, the report
// for the frame and, for a task with a plus flag, the two-hub rule. Base is the floor the worker stands on.
// Constructed on the main thread; everything else runs on the worker's own thread.

#include <QObject>

#include <type_traits>
#include <utility>

class Report;

template <typename Base, typename WorkerTask, typename WorkerReport>
class Worker : public Base
{
protected:
    Worker(const WorkerTask& task, QObject* parent)
        : Base(parent)
        , m_task(task)
    {
        m_report.setIdentifier(m_task.identifier());
    }

    Report& report() override { return m_report; }
    bool plus() const override
    {
        if constexpr (HasPlus<WorkerTask>::value)
            return m_task.plus();
        else
            return false;
    }

    const WorkerTask m_task;
    WorkerReport m_report;

private:
    template <typename T, typename = void>
    struct HasPlus : std::false_type
    {
    };
    template <typename T>
    struct HasPlus<T, std::void_t<decltype(std::declval<const T&>().plus())>> : std::true_type
    {
    };
};
