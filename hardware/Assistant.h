#pragma once
// Identifier sets, validity checks, sample period, acquisition time-outs and the voltage-index conversion of the model.
// Any thread may call it: the sets are built complete on first use and only read afterwards.

#include <QSet>
#include <QtGlobal>

class Assistant
{
public:
    Assistant() = delete;

    // The modules of the main unit for hub 0, those of a further hub for any other; the hub is not checked.
    static const QSet<quint8>& hardwareIdentifiers(quint8 hub);
    static const QSet<quint8>& receiversHardwareIdentifiers();
    static const QSet<quint8>& inputVoltageReceiversHardwareIdentifiers();
    static const QSet<quint8>& outputCurrentVoltageReceiversHardwareIdentifiers();
    static const QSet<quint8>& switchesHardwareIdentifiers();

    // 255 for an identifier that is no input-voltage receiver.
    static quint8 inputVoltageReceiverHardwareIdentifierToChannel(quint8 hardwareIdentifier);
    // 255 for an identifier that is no switch.
    static quint8 switchHardwareIdentifierToBlock(quint8 hardwareIdentifier);

    // Read from the settings on every call, so that a settings task holds from the next acquisition on.
    static float measurementPeriod();
    static quint16 measurementTimeout(quint16 samples);

    static bool validateHardwareIdentifier(quint8 hub, quint8 hardwareIdentifier);
    static bool validateInputVoltageReceiverHardwareIdentifier(quint8 hardwareIdentifier);
    static bool validateReceiverHardwareIdentifier(quint8 hardwareIdentifier);
    static bool validateSwitchHardwareIdentifier(quint8 hardwareIdentifier);
    // The relay must belong to the block of that switch.
    static bool validateSwitchHardwareIdentifierRelay(quint8 hardwareIdentifier, quint8 relay);
    static bool validateSwitchRelay(quint8 relay);
    static bool validateVoltageIndex(quint16 voltageIndex);
    // Whether a measured transmitter output is large enough to count as present.
    static bool validateOutputCurrentVoltage(float current, float voltage);
    static float voltageIndexToVoltage(quint16 voltageIndex);
    // Against the current hub count, which a task with the plus flag raises for its run.
    static bool validateHub(quint8 hub);
};
