/*
 * Builds and takes apart the records of the task port. On the way out, payload() feeds record(),
 * which adds digest and delimiter; on the way in, open() checks the digest before decode() splits
 * the payload into code and body.
 */
#include "server/Framing.h"

#include "records/Customize.h"
#include "server/ServerSide.h"

#include <QCryptographicHash>
#include <QDataStream>

namespace Framing {

QByteArray payload(quint8 code, const QByteArray& body)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    stream << static_cast<qint8>(code) << body;
    return bytes;
}

QByteArray digest(const QByteArray& payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
}

QByteArray record(const QByteArray& payload, const QByteArray& digest)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    stream << payload << digest << ServerSide::Property::Delimiter;
    return bytes;
}

QByteArray record(const QByteArray& payload)
{
    return record(payload, digest(payload));
}

bool open(const QByteArray& record, QByteArray& payload)
{
    QDataStream stream(record);
    Customize::customizeDataStream(&stream);
    QByteArray hash;
    // The payload is filled even when the digest fails, so use it only after true. An empty record
    // fails, as a missing hash never equals a 32-byte digest.
    stream >> payload >> hash;
    return hash == digest(payload);
}

void decode(const QByteArray& payload, quint8& code, QByteArray& body)
{
    QDataStream stream(payload);
    Customize::customizeDataStream(&stream);
    qint8 signedCode = 0;
    stream >> signedCode >> body;
    // Undoes the cast in payload(): code 200 travels as -56 and returns as 200.
    code = static_cast<quint8>(signedCode);
}

} // namespace Framing
