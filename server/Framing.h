#pragma once
// The record of the task server's port, either way: a payload (the record's code, then its body), the
// payload's SHA-256 digest and the delimiter, each field in the shared stream set-up. Stateless; any thread.

#include <QByteArray>

namespace Framing {

QByteArray payload(quint8 code, const QByteArray& body);
QByteArray digest(const QByteArray& payload);
// Payload, digest and delimiter: the digest is the payload's own unless a test breaks it.
QByteArray record(const QByteArray& payload, const QByteArray& digest);
QByteArray record(const QByteArray& payload);
// A record cut before its delimiter: false when its digest does not hold.
bool open(const QByteArray& record, QByteArray& payload);
// Whatever the payload lacks reads as zero or empty.
void decode(const QByteArray& payload, quint8& code, QByteArray& body);

} // namespace Framing
