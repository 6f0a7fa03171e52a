#pragma once
// One resistivity imaging measurement: current electrodes A, B and per receiver channel potential electrodes M, N.
// Decoded on the main thread; its worker reads its own copy.

#include "records/HubElectrode.h"
#include "records/RecordCode.h"
#include "records/Task.h"

#include <QMap>
#include <QPair>

class EriTask : public Task
{
public:
    EriTask() = default;
    EriTask(quint32 identifier, const QPair<HubElectrode, HubElectrode>& abHubsElectrodes,
        const QMap<quint8, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes, bool passAbElectrodes);

    static constexpr quint8 Code = RecordCode::Eri;
    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;

    const QPair<HubElectrode, HubElectrode>& abHubsElectrodes() const;
    const QMap<quint8, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes() const;
    bool passAbElectrodes() const;

private:
    QPair<HubElectrode, HubElectrode> m_abHubsElectrodes;
    QMap<quint8, QPair<HubElectrode, HubElectrode>> m_channelsMnHubsElectrodes;
    bool m_passAbElectrodes = false;
};
