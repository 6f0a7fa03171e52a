#include "records/CommandTask.h"

#include "records/Stream.h"

CommandTask::CommandTask(quint32 identifier, const QByteArray& command, const QByteArray& parameters, quint16 pause)
    : Task(identifier)
    , m_command(command)
    , m_parameters(parameters)
    , m_pause(pause)
{
}

quint8 CommandTask::code() const
{
    return Code;
}

QByteArray CommandTask::toByteArray() const
{
    return Stream::encode(m_identifier, m_command, m_parameters, m_pause);
}

// The parameters stay packed bytes here; whoever runs the command has to unpack them to suit its
// name.
void CommandTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_command, m_parameters, m_pause);
}

int CommandTask::timeout() const
{
    return m_finiteTimeout;
}

const QByteArray& CommandTask::command() const
{
    return m_command;
}

const QByteArray& CommandTask::parameters() const
{
    return m_parameters;
}

quint16 CommandTask::pause() const
{
    return m_pause;
}
