#pragma once
// Measures the contact resistance of one electrode.
// Decoded on the main thread; its worker reads its own copy.


#include "records/HubElectrode.h"
#include "records/RecordCode.h"
#include "records/Task.h"

class ResistanceTask : public Task
{
public:
    ResistanceTask() = default;
    ResistanceTask(quint32 identifier, const HubElectrode& hubElectrode);

    static constexpr quint8 Code = RecordCode::Resistance;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    const HubElectrode& hubElectrode() const;

private:
    HubElectrode m_hubElectrode = {255, 255};
};
