#pragma once
// One electrode position: the hub (0 is the main unit) and the electrode number on it, one byte each on the wire.
// A plain value; any thread.

#include <QDataStream>
#include <QString>

class HubElectrode
{
public:
    HubElectrode(quint8 hub = 0, quint8 electrode = 0);

    quint8 hub() const;
    void setHub(quint8 hub);
    quint8 electrode() const;
    void setElectrode(quint8 electrode);

    bool operator==(const HubElectrode& other) const;
    bool operator!=(const HubElectrode& other) const;

    // "hub:electrode" with the hub counted from 1 when several hubs are in play, else the electrode alone.
    QString toString(bool extended) const;

private:
    quint8 m_hub = 0;
    quint8 m_electrode = 0;
};

QDataStream& operator<<(QDataStream& stream, const HubElectrode& hubElectrode);
QDataStream& operator>>(QDataStream& stream, HubElectrode& hubElectrode);
