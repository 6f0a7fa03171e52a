#pragma once
// One module operation by its name, its parameters packed in the byte forms of a body, and a pause after it.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

#include <QByteArray>

class CommandTask : public Task
{
public:
    CommandTask() = default;
    CommandTask(quint32 identifier, const QByteArray& command, const QByteArray& parameters, quint16 pause);

    static constexpr quint8 Code = RecordCode::Command;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    const QByteArray& command() const;
    const QByteArray& parameters() const;
    quint16 pause() const;

private:
    QByteArray m_command;
    QByteArray m_parameters;
    quint16 m_pause = 0;
};
