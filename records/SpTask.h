#pragma once
// One self-potential measurement: per receiver channel the electrodes M and N.
// Decoded on the main thread; its worker reads its own copy.


#include "records/HubElectrode.h"
#include "records/RecordCode.h"
#include "records/Task.h"

#include <QMap>
#include <QPair>

class SpTask : public Task
{
public:
    SpTask() = default;
    SpTask(quint32 identifier, const QMap<quint8, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes);

    static constexpr quint8 Code = RecordCode::Sp;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;

    const QMap<quint8, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes() const;

private:
    QMap<quint8, QPair<HubElectrode, HubElectrode>> m_channelsMnHubsElectrodes;
};
