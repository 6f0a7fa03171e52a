#pragma once
// Turns the CAN traffic log into the text lines of a report: module, command or message, command identifier, data.
// Called on the main thread; the tables fill themselves once, safely even if another thread asks first.

#include "hardware/Record.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class RecordInterpreter
{
public:
    RecordInterpreter() = delete;

    // One line per record, in the order of the list.
    static QStringList recordsToStringList(const QList<Record>& records);
    // Twelve characters for a named code; an unnamed one gives "0x.." padded to ten.
    static QString commandToString(quint8 code);
    static QString messageToString(quint8 code);

    // Called once by the functions above when they first need their table; another call re-inserts the same entries.
    static void fillCommands();
    static void fillMessages();
    static void fillCommandsWithIdentifiers();
    static void fillMessagesWithIdentifiers();
    static void fillBroadcastIdentifiers();

private:
    static QMap<quint8, QString> m_commands;
    static QMap<quint8, QString> m_messages;
    static QSet<quint8> m_commandsWithIdentifiers;
    static QSet<quint8> m_messagesWithIdentifiers;
    static QSet<quint8> m_broadcastIdentifiers;
};
