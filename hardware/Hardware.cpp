/*
 * Turns hub numbers and hardware identifiers into display names, and supplies the translated error
 * texts. Both name functions look the identifier up in one table of ranges: shortName() takes a
 * four-character tag from it and longName() a phrase, each led by the hub in brackets. The texts
 * are functions, not constants, so a change of language shows at the next call. Crash keeps
 * pointers to several of the error functions, which must therefore stay free of parameters.
 */
#include "hardware/Hardware.h"

#include <QObject>

namespace Hardware {

namespace {

QString inputVoltageReceiver()
{
    return QObject::tr("Input voltage receiver");
}

// The controller board's own name, the same in every language.
QString bpi()
{
    return QStringLiteral("BPI-M1+");
}

QString unknown()
{
    // Serves unlisted identifiers and also the broadcast one, which addresses the receivers
    // together and so names no single module.
    return QObject::tr("Unknown");
}

// A range of hardware identifiers sharing one kind of name; the n-th member (from 1) fills "%1".
struct Name
{
    quint8 first;
    quint8 last;
    const char* tag;        // four characters after the hub tag
    QString (*longName)();  // called on every use, so the translation in force applies
    int digits;             // width of the zero-padded number in the tag and after " #"; 0: unnumbered
};

// Ranges include both ends and the first match wins, so they must not overlap. The numbered rows
// count by distance from their first identifier, which is right only while the identifiers of a
// range are consecutive and ascending.
const Name Names[] = {
    {SupplyManager::Property::HardwareIdentifier, SupplyManager::Property::HardwareIdentifier, "SM  ",
     DeviceInfo::SupplyManager, 0},
    {Transmitter::Property::HardwareIdentifier, Transmitter::Property::HardwareIdentifier, "TX  ",
     DeviceInfo::Transmitter, 0},
    {Switch::Property::HardwareIdentifiers[0], Switch::Property::HardwareIdentifiers[1], "S%1  ", DeviceInfo::Switch, 1},
    {Receiver::OutputCurrent::Property::HardwareIdentifier, Receiver::OutputCurrent::Property::HardwareIdentifier,
     "RX-C", DeviceInfo::OutputCurrentReceiver, 0},
    {Receiver::InputVoltage::Property::HardwareIdentifiers[0],
     Receiver::InputVoltage::Property::HardwareIdentifiers[Receiver::InputVoltage::Property::Channels - 1], "RX%1",
     inputVoltageReceiver, 2},
    {Bpi::Property::HardwareIdentifier, Bpi::Property::HardwareIdentifier, "BPI ", bpi, 0},
    {LHTransceiver::Property::HardwareIdentifier, LHTransceiver::Property::HardwareIdentifier, "LH  ",
     DeviceInfo::LHTransceiver, 0},
    {Receiver::Property::BroadcastHardwareIdentifier, Receiver::Property::BroadcastHardwareIdentifier, "RX##", unknown,
     0},
};

const Name Other = {0, 0, "????", unknown, 0};

const Name& name(quint8 hardwareIdentifier)
{
    for (const Name& name : Names) {
        if (hardwareIdentifier >= name.first && hardwareIdentifier <= name.last)
            return name;
    }
    return Other;
}

QString number(const Name& name, quint8 hardwareIdentifier)
{
    // The third input voltage receiver lies 2 above the first, so it gives 3, padded to 03 for two
    // digits. A longer number is not cut.
    return QString::number(hardwareIdentifier - name.first + 1).rightJustified(name.digits, QLatin1Char('0'));
}

} // namespace

namespace DeviceInfo {

QString LHTransceiver()
{
    return QObject::tr("LH transceiver");
}

QString OutputCurrentReceiver()
{
    return QObject::tr("Output current receiver");
}

QString SupplyManager()
{
    return QObject::tr("Supply manager");
}

QString Switch()
{
    return QObject::tr("Switch");
}

QString Transmitter()
{
    return QObject::tr("Transmitter");
}

QString hubName(quint8 hub)
{
    // Hubs count from 0 inside and from 1 on display: hub 0 becomes [1].
    return QStringLiteral("[%1]").arg(int(hub) + 1);
}

QString shortName(quint8 hub, quint8 hardwareIdentifier)
{
    const Name& found = name(hardwareIdentifier);
    QString tag = QLatin1String(found.tag);
    // Only numbered tags hold a %1; calling arg() on the others would make Qt print a warning. The
    // third input voltage receiver of hub 0 becomes [1]RX03.
    if (found.digits > 0)
        tag = tag.arg(number(found, hardwareIdentifier));
    return hubName(hub) + tag;
}

QString longName(quint8 hub, quint8 hardwareIdentifier)
{
    const Name& found = name(hardwareIdentifier);
    QString text = hubName(hub) + QLatin1Char(' ') + found.longName();
    // The same receiver reads [1] Input voltage receiver #03 when no translation is loaded.
    if (found.digits > 0)
        text += QStringLiteral(" #%1").arg(number(found, hardwareIdentifier));
    return text;
}

} // namespace DeviceInfo

namespace ServerSide {
namespace Error {

QString CanNotAccessDataBus()
{
    // The English text is the key into the translations, under the context QObject: change it and
    // the text appears untranslated until they follow.
    return QObject::tr("Can not access data bus");
}

QString CanNotReceiveFrame()
{
    return QObject::tr("Can not receive frame");
}

QString CanNotSendFrame()
{
    return QObject::tr("Can not send frame");
}

QString CircuitBreakerTripped()
{
    return QObject::tr("Circuit breaker tripped");
}

QString DataBusError()
{
    return QObject::tr("Data bus error");
}

QString DeviceDoesNotRespond()
{
    return QObject::tr("Device does not respond");
}

QString InitializationError()
{
    return QObject::tr("Initialization error");
}

QString InvalidTask()
{
    return QObject::tr("Invalid task");
}

QString LowExternalSupplyVoltage()
{
    return QObject::tr("Low external supply voltage");
}

QString LowInternalSupplyVoltage()
{
    return QObject::tr("Low internal supply voltage");
}

QString OpenCircuit()
{
    return QObject::tr("Open circuit");
}

QString RunningAnotherTask()
{
    return QObject::tr("Running another task");
}

QString RunningSystemRecovery()
{
    return QObject::tr("Running system recovery");
}

QString SupplyManagerDetectedHighOutputCurrent()
{
    return QObject::tr("Supply manager detected high output current");
}

QString SupplyManagerDetectedInvalidExternalSupplyVoltage()
{
    return QObject::tr("Supply manager detected invalid external supply voltage");
}

QString TooHighOutputPower()
{
    // Crash uses this for the transmitter's short-circuit reason when the ShortCircuit flag is not
    // set; with the flag set it uses TransmitterDetectedShortCircuit().
    return QObject::tr("Too high output power");
}

QString TransmitterDetectedDischargerFailure()
{
    return QObject::tr("Transmitter detected discharger failure");
}

QString TransmitterDetectedHighTemperature()
{
    return QObject::tr("Transmitter detected high temperature");
}

QString TransmitterDetectedLongPulse()
{
    return QObject::tr("Transmitter detected long pulse");
}

QString TransmitterDetectedShortCircuit()
{
    return QObject::tr("Transmitter detected short circuit");
}

QString TransmitterDoesNotWork()
{
    return QObject::tr("Transmitter does not work");
}

QString UnknownError()
{
    // Crash falls back to this for a failure message without a reason byte and for a reason it
    // does not list.
    return QObject::tr("Unknown error");
}

QString WrongTransmitterConnection()
{
    return QObject::tr("Wrong transmitter connection");
}

} // namespace Error
} // namespace ServerSide

} // namespace Hardware
