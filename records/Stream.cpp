#include "records/Stream.h"

#include "records/HubElectrode.h"
#include "records/SensorsData.h"

#include <QIODevice>

void Stream::read(QDataStream& stream, HubElectrode& value)
{
    stream >> value;
}

void Stream::read(QDataStream& stream, SensorsData& value)
{
    stream >> value;
}

// The same rule as Qt's own container readers, so that a body reads alike on every peer.
Stream::StatusSaver::StatusSaver(QDataStream& stream)
    : m_stream(stream)
    , m_status(stream.status())
{
    if (m_stream.device() == nullptr || !m_stream.device()->isTransactionStarted())
        m_stream.resetStatus();
}

Stream::StatusSaver::~StatusSaver()
{
    if (m_status != QDataStream::Ok) {
        m_stream.resetStatus();
        m_stream.setStatus(m_status);
    }
}
