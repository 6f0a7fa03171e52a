/*
 * Stores the identifier, which can be set late so that a report takes over its task's number.
 */
#include "records/TaskReport.h"

TaskReport::TaskReport(quint32 identifier)
    : m_identifier(identifier)
{
}

void TaskReport::setIdentifier(quint32 identifier)
{
    m_identifier = identifier;
}

quint32 TaskReport::identifier() const
{
    return m_identifier;
}
