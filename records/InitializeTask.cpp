/*
 * Carries the locale, the reset flag and the receiver factors of an initialisation between typed
 * values and a byte body. The sender fills the task through the constructor and encodes it; the
 * receiver starts from a default-constructed task, decodes the body into it and reads the getters.
 */
#include "records/InitializeTask.h"

#include "records/Stream.h"

InitializeTask::InitializeTask(quint32 identifier, quint8 locale, bool resetAssignedFactors,
    const QMap<quint8, float>& hardwareIdentifiersAssignedFactors)
    : Task(identifier)
    , m_locale(locale)
    , m_resetAssignedFactors(resetAssignedFactors)
    , m_hardwareIdentifiersAssignedFactors(hardwareIdentifiersAssignedFactors)
{
}

quint8 InitializeTask::code() const
{
    return Code;
}

// The identifier lives in the base class, so it has to be listed here by hand. Keep the fields in
// the same order as in fromByteArray.
QByteArray InitializeTask::toByteArray() const
{
    return Stream::encode(m_identifier, m_locale, m_resetAssignedFactors, m_hardwareIdentifiersAssignedFactors);
}

void InitializeTask::fromByteArray(const QByteArray& body)
{
    Stream::decode(body, m_identifier, m_locale, m_resetAssignedFactors, m_hardwareIdentifiersAssignedFactors);
}

int InitializeTask::timeout() const
{
    return m_finiteTimeout;
}

quint8 InitializeTask::locale() const
{
    return m_locale;
}

bool InitializeTask::resetAssignedFactors() const
{
    return m_resetAssignedFactors;
}

// Refers to the map inside this task, so the reference must not outlive it.
const QMap<quint8, float>& InitializeTask::hardwareIdentifiersAssignedFactors() const
{
    return m_hardwareIdentifiersAssignedFactors;
}
