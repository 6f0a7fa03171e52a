/*
 * Passes the identifier to the base and gives tasks a timeout of 0 unless they override it.
 */
#include "records/Task.h"

Task::Task(quint32 identifier)
    : TaskReport(identifier)
{
}

int Task::timeout() const
{
    return 0;
}
