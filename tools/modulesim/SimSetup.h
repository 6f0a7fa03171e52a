#pragma once
// What the modules have been told, as a model of the ground needs it: the electrodes on each switch line,
// the transmitter's output and the receivers' state. A plain value: a snapshot taken under the simulator's
// lock, so any thread may hold one.

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QtGlobal>

struct SimSetup
{
    // TAB drives A positive, TBA B; TStop, and no output command yet, leave it off.
    enum class Output { Off, AB, BA };

    // One switch module as SApply left it: per line the relays (electrode numbers) on it, and its lines
    // that SOff switched off.
    struct Switch
    {
        QMap<quint8, QSet<quint8>> lines;
        QSet<quint8> offLines;
    };

    quint16 voltageIndex = 0; // the last TSet
    Output output = Output::Off;
    // By hub, then switch identifier (2 or 3).
    QMap<quint8, QMap<quint8, Switch>> switches;
    // Receivers (4-15) by what they were told.
    QSet<quint8> on;
    QSet<quint8> swapped;
    QSet<quint8> off;

    // What the transmitter drives, in mV: the voltage of the last TSet, positive while TAB, negative while
    // TBA, else 0.
    double outputVoltage() const;
    // Every electrode applied to the line on any hub and switch, as (hub, electrode), in ascending order.
    QList<QPair<quint8, quint8>> electrodes(quint8 line) const;
};
