/*
 * Converts between bytes and readable hex, where spaces and bars merely group the digits.
 */
#include "Bytes.h"

namespace Bytes {

QByteArray hex(const char* text)
{
    QByteArray digits(text);
    digits.replace(' ', QByteArray()).replace('|', QByteArray());
    return QByteArray::fromHex(digits);
}

QByteArray show(const QByteArray& bytes)
{
    return bytes.toHex(' ');
}

} // namespace Bytes
