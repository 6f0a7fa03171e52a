#pragma once
// Sets the hub count.
// Decoded on the main thread; its worker reads its own copy.

#include "records/RecordCode.h"
#include "records/Task.h"

class HubsTask : public Task
{
public:
    HubsTask() = default;
    HubsTask(quint32 identifier, quint8 hubs);

    static constexpr quint8 Code = RecordCode::Hubs;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    quint8 hubs() const;

private:
    quint8 m_hubs = 0;
};
