#pragma once
// The one place that prepares a data stream: every stream of the program goes through it right after
// construction, so that records, the beacon and CAN frame values share one byte form.

class QDataStream;

class Customize
{
public:
    Customize() = delete;

    // Version 17; byte order and floating-point precision stay at the defaults (big-endian, double).
    static void customizeDataStream(QDataStream* stream);
};
