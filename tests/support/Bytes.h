#pragma once
// Byte strings for test expectations, written as in a protocol listing: "00 00 00 07 | 3F F0".

#include <QByteArray>

namespace Bytes {

// Hex digits; spaces and '|' are only for the reader.
QByteArray hex(const char* text);

// Lower-case hex with a space between bytes, for readable failure messages.
QByteArray show(const QByteArray& bytes);

} // namespace Bytes
