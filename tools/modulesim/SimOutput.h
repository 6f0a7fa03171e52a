#pragma once
// Something the simulator sends to the hub's clients: frames, a batch, or a device error of the test plug-in.
// A plain value, made under the simulator's lock and carried out on the simulator thread.

#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QList>
#include <QString>

struct SimOutput
{
    enum class Kind {
        Frames,     // one line per frame: what Qt's virtual plug-in can deliver
        Batch,      // one framesReceived of the test plug-in; one line per frame for other clients
        DeviceError // errorOccurred of the test plug-in; other clients get nothing
    };

    Kind kind = Kind::Frames;
    QList<QCanBusFrame> frames;
    QString errorText;
    QCanBusDevice::CanBusError error = QCanBusDevice::NoError;
    int delay = 0; // milliseconds from now
};
