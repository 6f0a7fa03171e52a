#include "SimModuleState.h"

SimModuleState::SimModuleState(quint8 hub, quint8 hardwareIdentifier, bool answering)
    : hub(hub)
    , hardwareIdentifier(hardwareIdentifier)
    , kind(SimCodes::kind(hub, hardwareIdentifier))
    , answering(answering)
    , replyData(defaultReplyData(kind))
{
}

QHash<quint8, QByteArray> SimModuleState::defaultReplyData(SimCodes::Kind kind)
{
    using namespace SimCodes;
    // Every reply not named here carries zeros; the set flags read "nothing changed" so procedures do
    // not pause.
    QHash<quint8, QByteArray> data;
    data.insert(Command::Firmware, word16(0x0100));
    if (kind == Kind::SupplyManager) {
        data.insert(Command::SMExt, word16(12000));
        data.insert(Command::SMInt, word16(12000));
        data.insert(Command::SMFuse, QByteArray(1, '\1'));
    }
    if (kind == Kind::Receiver) {
        // The word of a receiver is its conversion factor.
        data.insert(Command::RRead, floatWord(1.0f));
    }
    return data;
}
