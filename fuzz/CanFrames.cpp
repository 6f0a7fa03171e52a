// Arbitrary frames, as the bus may deliver them, through the failure-message check and the CAN log.
// A frame is a failure message exactly when it comes from the transmitter or the supply manager of the
// main unit and its first byte is that module's failure message; then the text starts with the failure
// text of its reason (the transmitter's short circuit worded by the short-circuit flag), and any other
// frame leaves the last text alone. The log has one line per frame, with its time, its direction and
// every payload byte after the code.
// Input: frames until the end: u32 identifier, u32 time, a byte whose bit 0 says sent and bit 1 sets the
// short-circuit flag before the frame, a length byte (modulo 65, as CAN FD allows) and the payload.

#include "FuzzInput.h"
#include "FuzzModel.h"

#include "hardware/Crash.h"
#include "hardware/Hardware.h"
#include "hardware/Record.h"
#include "hardware/RecordInterpreter.h"
#include "hardware/ShortCircuit.h"

#include <cstdio>
#include <cstdlib>

namespace {

namespace Error = Hardware::ServerSide::Error;

[[noreturn]] void fail(const QString& what, const QCanBusFrame& frame)
{
    std::fprintf(stderr, "frame %u#%s: %s\n", frame.frameId(), frame.payload().toHex().constData(),
                 qPrintable(what));
    std::abort();
}

QString hexBytes(const QByteArray& bytes)
{
    QString text;
    for (const char byte : bytes)
        text += QStringLiteral("0x%1 ").arg(quint8(byte), 2, 16, QLatin1Char('0'));
    return text;
}

void checkLine(const QString& line, const Record& record)
{
    const QCanBusFrame& frame = record.canBusFrame();
    const QString head = QStringLiteral("%1 | %2 |").arg(record.timeStamp(), 7).arg(record.output() ? 'o' : 'i');
    if (!line.startsWith(head))
        fail(QStringLiteral("log line \"%1\" does not start with \"%2\"").arg(line, head), frame);
    const QByteArray payload = frame.payload();
    if (payload.isEmpty()) {
        if (!line.endsWith(QStringLiteral("EMPTY")))
            fail(QStringLiteral("log line \"%1\" of an empty frame").arg(line), frame);
        return;
    }
    // The second byte is either the command identifier in a column of its own or the first of the data.
    const QString withoutIdentifier = QStringLiteral("| -    | ") + hexBytes(payload.mid(1));
    const QString withIdentifier = payload.size() > 1
                                       ? QStringLiteral(" | ") + hexBytes(payload.mid(1, 1)).trimmed()
                                             + QStringLiteral(" | ") + hexBytes(payload.mid(2))
                                       : withoutIdentifier;
    if (!line.endsWith(withoutIdentifier) && !line.endsWith(withIdentifier))
        fail(QStringLiteral("log line \"%1\" loses payload bytes").arg(line), frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    QList<Record> records;
    Crash crash;
    QString lastError;
    while (!input.atEnd()) {
        const quint32 identifier = input.u32();
        const quint32 time = input.u32();
        const quint8 flags = input.byte();
        const bool output = (flags & 1) != 0;
        const bool shortCircuit = (flags & 2) != 0;
        ShortCircuit::instance()->setShortCircuit(shortCircuit);
        const QByteArray payload = input.bytes(input.byte() % 65);
        QCanBusFrame frame(identifier, payload);
        records.append(Record(time, frame, output));

        const bool recognised = crash.crash(frame);
        if (recognised != isFailureMessage(frame))
            fail(recognised ? QStringLiteral("taken for a failure message") : QStringLiteral("failure message missed"),
                 frame);
        if (recognised) {
            const QString due = failureText(frame, shortCircuit);
            if (firstLine(crash.lastError()) != due)
                fail(QStringLiteral("failure text \"%1\", not \"%2\"").arg(crash.lastError(), due), frame);
            lastError = crash.lastError();
        } else if (crash.lastError() != lastError) {
            fail(QStringLiteral("the last failure text changed"), frame);
        }
    }

    const QStringList lines = RecordInterpreter::recordsToStringList(records);
    if (lines.size() != records.size())
        fail(QStringLiteral("%1 log lines for %2 frames").arg(lines.size()).arg(records.size()), QCanBusFrame());
    for (int i = 0; i < lines.size(); ++i)
        checkLine(lines[i], records[i]);
    return 0;
}
