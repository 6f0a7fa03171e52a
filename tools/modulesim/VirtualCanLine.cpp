/*
 * Converts frames to text and back without keeping state. frame() writes the type and format bits
 * as letters between two '#' signs, and parseFrame() rebuilds them in a fixed order: type first,
 * then format bits. A letter changed on one side must change on the other.
 */
#include "VirtualCanLine.h"

#include <QList>

namespace VirtualCanLine {

QByteArray frame(const QCanBusFrame& frame)
{
    QByteArray flags;
    quint32 id = frame.frameId();
    switch (frame.frameType()) {
    case QCanBusFrame::RemoteRequestFrame:
        flags += 'R';
        break;
    case QCanBusFrame::ErrorFrame:
        flags += 'e';
        // An error frame's meaning is in its error bits, so they take the identifier's place, and
        // parseFrame() must see 'e' before it uses the number.
        id = quint32(frame.error());
        break;
    case QCanBusFrame::InvalidFrame:
        flags += 'i';
        break;
    case QCanBusFrame::UnknownFrame:
        flags += 'u';
        break;
    case QCanBusFrame::DataFrame:
        break;
    }
    if (frame.hasExtendedFrameFormat())
        flags += 'X';
    if (frame.hasFlexibleDataRateFormat())
        flags += 'F';
    if (frame.hasBitrateSwitch())
        flags += 'B';
    if (frame.hasErrorStateIndicator())
        flags += 'E';
    if (frame.hasLocalEcho())
        flags += 'L';
    // Identifier 291 with bytes 01 ff and no flags gives "291##01ff"; both separators stay even
    // when flags or payload are empty.
    return QByteArray::number(id) + '#' + flags + '#' + frame.payload().toHex();
}

bool parseFrame(const QByteArray& text, QCanBusFrame& frame)
{
    const QList<QByteArray> fields = text.split('#');
    // split() keeps empty parts, so "291##" still yields three fields. On either failure return
    // the caller's frame is left untouched.
    if (fields.size() != 3)
        return false;
    bool ok = false;
    const quint32 id = fields.at(0).toUInt(&ok);
    if (!ok)
        return false;
    const QByteArray& flags = fields.at(1);
    const QByteArray payload = QByteArray::fromHex(fields.at(2));

    // Returns early because the number holds error bits here, not an identifier; other flag
    // letters beside 'e' are ignored.
    if (flags.contains('e')) {
        frame = QCanBusFrame(QCanBusFrame::ErrorFrame);
        frame.setError(QCanBusFrame::FrameErrors(int(id)));
        frame.setPayload(payload);
        return true;
    }
    frame = QCanBusFrame(id, payload);
    // These tests are not exclusive: if a text carries several type letters, the last one tested
    // wins, so 'u' beats 'i' and 'i' beats 'R'.
    if (flags.contains('R'))
        frame.setFrameType(QCanBusFrame::RemoteRequestFrame);
    if (flags.contains('i'))
        frame.setFrameType(QCanBusFrame::InvalidFrame);
    if (flags.contains('u'))
        frame.setFrameType(QCanBusFrame::UnknownFrame);
    // Only ever set: the constructor already marks long identifiers and long payloads.
    if (flags.contains('X'))
        frame.setExtendedFrameFormat(true);
    if (flags.contains('F'))
        frame.setFlexibleDataRateFormat(true);
    if (flags.contains('B'))
        frame.setBitrateSwitch(true);
    if (flags.contains('E'))
        frame.setErrorStateIndicator(true);
    if (flags.contains('L'))
        frame.setLocalEcho(true);
    return true;
}

bool plain(const QCanBusFrame& frame)
{
    return frame.frameType() == QCanBusFrame::DataFrame || frame.frameType() == QCanBusFrame::RemoteRequestFrame;
}

} // namespace VirtualCanLine
