#pragma once
// Recognises the failure messages of the main unit's transmitter and supply manager and words them for the user.
// Main thread only; it reads the ShortCircuit flag and the NoteBook note through their own locks.

#include <QCanBusFrame>
#include <QString>

class Crash
{
public:
    Crash();

    // True for a failure message, whatever its reason or length; then lastError() holds its text.
    // Any other frame leaves the last text as it was.
    bool crash(const QCanBusFrame& frame);
    const QString& lastError() const;

private:
    QString m_lastError;
};
