/*
 * Keeps the log lines that derived reports encode after the identifier.
 */
#include "records/Report.h"

void Report::setRecords(const QStringList& records)
{
    m_records = records;
}

const QStringList& Report::records() const
{
    return m_records;
}
