#pragma once
// The samples of one acquisition, one vector per receiver, and whether every receiver has delivered its count.
// Created, filled and read by one worker thread; nothing is locked.

#include <QMap>
#include <QSet>
#include <QVector>
#include <QtGlobal>

class ReceiversData
{
public:
    ReceiversData(quint8 hardwareIdentifier, quint16 samples);
    ReceiversData(const QSet<quint8>& hardwareIdentifiers, quint16 samples);

    // A datum for a receiver outside the acquisition is dropped with a warning.
    void addReceiverDatum(quint8 hardwareIdentifier, float datum);
    // False names the lowest receiver with fewer or more samples than expected; true leaves the argument alone.
    bool full(quint8& hardwareIdentifier) const;
    // Empty for a receiver outside the acquisition.
    const QVector<float>& receiverData(quint8 hardwareIdentifier) const;

private:
    // Ordered by identifier, so that full() names the lowest.
    QMap<quint8, QVector<float>> m_receiversData;
    quint16 m_samples;
};
