#pragma once
// Lower-case hexadecimal digits, zero-padded to the width, as codes, identifiers and bytes are written
// after "0x" in diagnostics, frame pictures and the CAN log. Any thread.

#include <QString>

inline QString hex(quint32 value, int digits = 2)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}
