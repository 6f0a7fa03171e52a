#pragma once
// Measures the contact resistance of one electrode.
// Decoded on the main thread; its worker reads its own copy.

#include "records/Task.h"

#include "records/HubElectrode.h"

class ResistanceTask : public Task
{
public:
    ResistanceTask() = default;
    ResistanceTask(quint32 identifier, const HubElectrode& hubElectrode);

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    const HubElectrode& hubElectrode() const;

private:
    HubElectrode m_hubElectrode = {255, 255};
};
