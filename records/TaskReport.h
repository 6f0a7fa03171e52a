#pragma once
// Root of every wire record: the identifier shared by a task and the reports that answer it, and the body codec.
// Records carry no lock: one thread at a time uses a record.

#include <QByteArray>
#include <QtGlobal>

class TaskReport
{
public:
    virtual ~TaskReport() = default;

    // The one-byte code that frames the body: the same number for a task class and its report class.
    virtual quint8 code() const = 0;
    virtual QByteArray toByteArray() const = 0;
    // Never fails: whatever the body lacks reads as zero, false or empty.
    virtual void fromByteArray(const QByteArray& body) = 0;

    void setIdentifier(quint32 identifier);
    quint32 identifier() const;

protected:
    TaskReport() = default;
    explicit TaskReport(quint32 identifier);
    TaskReport(const TaskReport&) = default;
    TaskReport& operator=(const TaskReport&) = default;

    quint32 m_identifier = 0;
};
