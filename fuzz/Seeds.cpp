// Writes the seed corpora of the fuzz targets from the real record classes and the model's frames:
// fuzz_seeds DIRECTORY fills DIRECTORY/<target>/ with one file per seed.

#include "FuzzInput.h"
#include "RecordSamples.h"

#include "hardware/Assistant.h"
#include "hardware/Hardware.h"
#include "records/RecordCode.h"
#include "records/Tasks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Each seed is built in memory as one byte string in the input layout its target reads, then
// handed to write(), which stores it under this directory. main fills this variable before it
// calls a seed function, and nothing changes it later. The small builders (taskRecord, raw, frame,
// bytes and the local lambdas) each produce one operation or frame, and the seed functions join
// them with plus signs. A layout here must therefore stay in step with the reading code of its
// target; otherwise the seeds still get written but mean something else there.
QString g_top;

// Opening with WriteOnly empties an existing file, so a second run replaces the seeds, and two
// seeds of one target with the same name leave just the later one. A failure is reported on stderr
// and the remaining seeds are still attempted.
void write(const char* target, const QString& name, const QByteArray& bytes)
{
    const QString folder = g_top + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    // The order matters: write() runs only once the file is open. Comparing with the full size
    // catches a short write as well as the -1 of an error.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", qPrintable(file.fileName()));
}

// Names that differ only in case or punctuation become the same file name, so within a target the
// later seed would replace the earlier one.
QString fileName(const QString& name)
{
    // Lower case has to come first, because the pattern keeps only a to z and digits: "Set Level
    // (2)" becomes "set-level-2-", while unlowered capitals would turn into hyphens.
    QString result = name.toLower();
    result.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return result;
}

// The server receive target's operations.
QByteArray taskRecord(quint8 code, const QByteArray& body, bool brokenDigest = false)
{
    // Four bytes precede the body: operation, record code and a 16-bit body size. The size is cut
    // to 16 bits, so a body must stay below 65536 bytes to be described correctly.
    QByteArray out(1, char(brokenDigest ? Operation::BrokenRecord : Operation::Record));
    out.append(char(code));
    putU16(out, quint16(body.size()));
    return out + body;
}

QByteArray raw(const QByteArray& bytes)
{
    // The length takes a single byte, so one raw operation can carry at most 255 bytes.
    QByteArray out(1, char(Operation::Raw));
    out.append(char(bytes.size()));
    return out + bytes;
}

// These two operations take no operands, so a seed uses each as a single byte.
const char Delimiter = char(Operation::Delimiter);
const char Cut = char(Operation::Cut);

// Gives every task two seeds, one from its filled sample and one from a newly created record of
// the same code. Tasks::create must know each sample's code, since its result is used at once.
void taskSeeds(const QVector<RecordSample>& tasks)
{
    for (const RecordSample& sample : tasks) {
        const quint8 code = sample.record->code();
        write("fuzz_task_bodies", fileName(sample.name), QByteArray(1, char(code)) + sample.record->toByteArray());
        write("fuzz_task_bodies", fileName(sample.name) + QStringLiteral("-default"),
              QByteArray(1, char(code)) + Tasks::create(code)->toByteArray());
    }
}

// Writes one seed per task, then all of them in one stream, then handmade streams for the
// receiver's special cases. Most of those end in a well-formed record, so that what happens after
// the odd input is exercised too.
void serverSeeds(const QVector<RecordSample>& tasks)
{
    QByteArray all;
    for (const RecordSample& sample : tasks) {
        const QByteArray record = taskRecord(sample.record->code(), sample.record->toByteArray());
        write("fuzz_server_receive", fileName(sample.name), record);
        all += record;
    }
    write("fuzz_server_receive", QStringLiteral("every-task"), all);

    // The positions are fixed: 0 is used as the Cancel task, 1 as Command and 3 as Eri, each
    // paired below with its code constant. Reordering the task samples would put a body under
    // another task's code, and fewer than four would go out of range.
    const RecordSample& command = tasks.at(1);
    const QByteArray body = command.record->toByteArray();
    // A record cut in every chunk size the wire may choose, and a delimiter split over two chunks.
    QByteArray chunked = taskRecord(RecordCode::Command, body) + QByteArray(1, Cut);
    chunked.insert(5, QByteArray(1, Cut));
    write("fuzz_server_receive", QStringLiteral("chunks"),
          chunked + taskRecord(RecordCode::Cancel, tasks.at(0).record->toByteArray()));
    // The two pieces are 16 and 15 bytes long, and neither is a delimiter alone, so the receiver
    // can find it only by joining the chunks.
    write("fuzz_server_receive", QStringLiteral("split-delimiter"),
          raw(QByteArrayLiteral("ServerSide::Prop")) + QByteArray(1, Cut) + raw(QByteArrayLiteral("erty::Delimiter"))
              + taskRecord(RecordCode::Command, body));
    // Both records have the same code and body, so only the operation byte tells the broken one
    // from the good one.
    write("fuzz_server_receive", QStringLiteral("broken-digest"),
          taskRecord(RecordCode::Command, body, true) + taskRecord(RecordCode::Command, body));
    write("fuzz_server_receive", QStringLiteral("garbage"),
          raw(QByteArray::fromHex("ffffffff000000200102")) + QByteArray(1, Delimiter)
              + taskRecord(RecordCode::Eri, tasks.at(3).record->toByteArray()));
    write("fuzz_server_receive", QStringLiteral("no-task-code"),
          taskRecord(RecordCode::Error, body) + taskRecord(15, body) + taskRecord(255, body));

    // Digests that hold over payloads that do not: empty, cut short, and bytes before the delimiter.
    auto malformed = [](Malformation kind, quint8 code, const QByteArray& taskBody, quint8 extra) {
        QByteArray out(1, char(Operation::Malformed));
        out.append(char(kind));
        // The empty kind has no operands beyond its kind byte, so the operation is two bytes long.
        if (kind == Malformation::Empty)
            return out;
        out.append(char(code));
        putU16(out, quint16(taskBody.size()));
        out += taskBody;
        // This byte is written for both remaining kinds. For Trailing it is also the count of
        // filler bytes that follow: 9 puts a 9 and then nine bytes of 0x77.
        out.append(char(extra));
        if (kind == Malformation::Trailing)
            out += QByteArray(extra, char(0x77));
        return out;
    };
    write("fuzz_server_receive", QStringLiteral("malformed"),
          malformed(Malformation::Empty, 0, {}, 0) + malformed(Malformation::Short, RecordCode::Command, body, 3)
              + malformed(Malformation::Short, RecordCode::Cancel, tasks.at(0).record->toByteArray(), 0)
              + malformed(Malformation::Trailing, RecordCode::Cancel, tasks.at(0).record->toByteArray(), 9)
              + taskRecord(RecordCode::Command, body));
}

QByteArray frame(quint32 identifier, quint32 time, bool output, const QByteArray& payload, bool shortCircuit = false)
{
    // The header is ten bytes: identifier and time with four each, a flag byte and a payload
    // length. Bit 0 of the flags marks output and bit 1 the short circuit, so an input frame with
    // the short circuit set has flag byte 2.
    QByteArray out;
    putU32(out, identifier);
    putU32(out, time);
    out.append(char((output ? 1 : 0) | (shortCircuit ? 2 : 0)));
    out.append(char(payload.size()));
    return out + payload;
}

// Taking int lets callers mix enumerators with numbers such as 0xe8, which a braced list of signed
// char would reject as narrowing. Only the low eight bits of each value are kept.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int value : values)
        out.append(char(value));
    return out;
}

void frameSeeds()
{
    namespace T = Hardware::Transmitter;
    namespace S = Hardware::SupplyManager;
    const quint8 tx = T::Property::HardwareIdentifier;
    const quint8 sm = S::Property::HardwareIdentifier;
    const QList<quint8> receivers = Assistant::receiversHardwareIdentifiers().values();
    write("fuzz_can_frames", QStringLiteral("ping"),
          frame(tx, 3, true, bytes({Hardware::General::Command::Ping, 7}))
              + frame(tx, 4, false, bytes({Hardware::General::Message::RePing, 7})));
    write("fuzz_can_frames", QStringLiteral("transmitter-set"),
          frame(tx, 10, true, bytes({T::Command::TSet, 8, 0x03, 0xe8}))
              + frame(tx, 11, false, bytes({T::Message::ReTSet, 8, 1})));
    QByteArray failures;
    // The casts give the braced list one element type, which the loop needs because a plain number
    // stands among the named reasons.
    for (const int reason : {int(T::Fail::HighTemperature), int(T::Fail::LongPulse), int(T::Fail::ShortCircuit),
                             int(T::Fail::DischargerFailure), 9})
        failures += frame(tx, 20, false, bytes({T::Message::TOff, reason}));
    for (const int reason : {int(S::Fail::Voltage), int(S::Fail::Current), 7})
        failures += frame(sm, 21, false, bytes({S::Message::SMOff, reason}));
    // The same message with its reason byte left out, giving a one-byte payload.
    failures += frame(tx, 22, false, bytes({T::Message::TOff}));
    write("fuzz_can_frames", QStringLiteral("failures"), failures);
    write("fuzz_can_frames", QStringLiteral("hub-two"), frame(100 + sm, 30, false, bytes({S::Message::SMOff, 0})));
    // The set has no defined order, so the smallest receiver is picked to keep the seed the same
    // between runs. Its sample bytes ff ff fe are -2 as a signed 24-bit number.
    write("fuzz_can_frames", QStringLiteral("samples"),
          frame(Hardware::Receiver::Property::BroadcastHardwareIdentifier, 40, true,
                bytes({Hardware::Receiver::Command::RStart, 0, 3}))
              + frame(*std::min_element(receivers.begin(), receivers.end()), 41, false,
                      bytes({Hardware::Receiver::Message::RSample, 0xff, 0xff, 0xfe})));
    // The second frame has the highest 29-bit CAN identifier and 12 payload bytes, more than the 8
    // of a classic CAN frame.
    write("fuzz_can_frames", QStringLiteral("empty-and-long"),
          frame(5, 50, false, {}) + frame(0x1fffffff, 51, true, QByteArray(12, char(0x5a))));
    // Identifier and payload are equal in both frames; apart from the time, only the short-circuit
    // flag differs.
    write("fuzz_can_frames", QStringLiteral("short-circuit"),
          frame(tx, 60, false, bytes({T::Message::TOff, T::Fail::ShortCircuit}), true)
              + frame(tx, 61, false, bytes({T::Message::TOff, T::Fail::ShortCircuit}), false));
}

// The module frames target: its three parts, with the layout of ModuleFrames.cpp.
void moduleSeeds()
{
    // The first byte of each seed selects the part, and the char type lets an enumerator fill a
    // QByteArray directly.
    enum : char { Replies, Recovery, Dispatcher };
    // One operation: its byte, hub and module, then for each command it sends the reply frames.
    auto operation = [](int which, int hub, int module, const QByteArray& commands) {
        return bytes({which, hub, module}) + commands;
    };
    // A written command with one right reply of these data bytes.
    auto right = [](const QByteArray& data) { return bytes({0x10, 0}) + data; };
    const QByteArray one(1, char(1));
    const QByteArray two = bytes({0x12, 0x34});
    // This seed uses operations 0 to 5 and the next one 6 to 11. The reply data carries no length,
    // so its size must suit the operation, or the bytes after it shift.
    write("fuzz_module_frames", QStringLiteral("replies-right-a"),
          QByteArray(1, Replies) + operation(0, 0, 1, right({})) + operation(1, 1, 2, right({}))
              + operation(2, 0, 3, right(two)) + operation(3, 1, 1, right(two)) + operation(4, 0, 0, right(one))
              + operation(5, 0, 1, right(one)));
    write("fuzz_module_frames", QStringLiteral("replies-right-b"),
          QByteArray(1, Replies) + operation(6, 0, 5, right(one)) + operation(7, 0, 5, right(bytes({1, 2, 3, 4})))
              + operation(8, 0, 5, right({}) + right(bytes({0x3f, 0x80, 0, 0})))
              + operation(9, 0, 0, right(two) + right(two) + right(one) + right(QByteArray(1, '\0')))
              + operation(10, 0, 1, right(bytes({0xcd, 0xcd, 0xcd, 0xcd}))) + operation(11, 1, 2, right({})));
    // Replies of a wrong length, a wrong command identifier, another module's frame, then a failed write.
    write("fuzz_module_frames", QStringLiteral("replies-misses"),
          QByteArray(1, Replies) + operation(2, 0, 3, bytes({0x10, 1, 3, 0, 0, 0}))
              + operation(7, 0, 5, bytes({0x10, 2, 0})) + operation(0, 0, 1, bytes({0x10, 3, 0, 9, 2, 15, 1}))
              + operation(3, 0, 0, bytes({0x37})) + operation(8, 0, 5, bytes({0x20, 3, 0, 5, 0, 0, 0})));
    // Two misses of every kind before the transmitter's stop is answered, a foreign frame before a reply.
    write("fuzz_module_frames", QStringLiteral("recovery-misses"),
          QByteArray(1, Recovery) + bytes({1, 2, 0}) + bytes({3, 0x10, 0, 1, 1, 0x2b}) + bytes({0x11, 0, 1, 0}));
    // The part byte alone, so the target runs this part with no further input.
    write("fuzz_module_frames", QStringLiteral("recovery-answered"), QByteArray(1, Recovery));

    // The dispatcher: a batch of each kind of frame, a failure message, a pause; a device error; the log's cap.
    auto busFrame = [](int kind, quint32 value, const QByteArray& payload) {
        // Unlike frame(), this layout has no time or flags: kind, a 32-bit value, a length byte
        // and the payload.
        QByteArray out(1, char(kind));
        putU32(out, value);
        out.append(char(payload.size()));
        return out + payload;
    };
    namespace T = Hardware::Transmitter;
    // The 5 counts the bus frames that follow, so adding or removing one means changing it too.
    const QByteArray kinds = bytes({0, 5}) + busFrame(0, 7, bytes({1, 2})) + busFrame(1, 0x15, {})
                             + busFrame(2, 9, {}) + busFrame(3, 0, {}) + busFrame(0, 0x1fffffff, bytes({0xaa}));
    write("fuzz_module_frames", QStringLiteral("dispatcher-kinds"),
          QByteArray(1, Dispatcher) + kinds + bytes({6, 3}) + bytes({0, 1}) + busFrame(4, 1, bytes({T::Fail::ShortCircuit})));
    write("fuzz_module_frames", QStringLiteral("dispatcher-device-error"),
          QByteArray(1, Dispatcher) + bytes({6, 2, 5}) + kinds);
    QByteArray many(1, Dispatcher);
    // Sixteen batches of seven make 112 frames, and the payload of index and batch number makes
    // each one different.
    for (int batch = 0; batch < 16; ++batch) {
        many += bytes({0, 7});
        for (int i = 0; i < 7; ++i)
            many += busFrame(0, quint32(10 + batch), bytes({i, batch}));
    }
    write("fuzz_module_frames", QStringLiteral("dispatcher-log-cap"), many);
    write("fuzz_module_frames", QStringLiteral("dispatcher-silent"), QByteArray(1, Dispatcher));
}

void sampleSeeds()
{
    QList<quint8> receivers = Assistant::receiversHardwareIdentifiers().values();
    // Bit i of both masks means the i-th receiver in ascending order, as the samples target sorts
    // them too. Without this sort the masks and factors would belong to other receivers.
    std::sort(receivers.begin(), receivers.end());
    auto header = [&](quint16 mask, quint8 samples, bool convert, quint16 factorMask, float factor) {
        QByteArray out;
        putU16(out, mask);
        out.append(char(samples)).append(char(convert ? 1 : 0));
        putU16(out, factorMask);
        quint32 bits;
        std::memcpy(&bits, &factor, sizeof bits);
        // One factor is written per set bit, with the same limit of 16 as in the target's reading
        // loop; an extra or missing one would shift everything after it.
        for (int i = 0; i < receivers.size() && i < 16; ++i) {
            if ((factorMask >> i) & 1)
                putU32(out, bits);
        }
        return out;
    };
    auto sample = [](quint8 receiver, int raw) {
        // The leading 0 is not 7 modulo 8, so the target starts a frame instead of ending the
        // batch. The number follows high byte first: 0x123456 becomes 12 34 56.
        QByteArray out(1, char(0));
        putU16(out, receiver);
        out.append(char(4)).append(char(Hardware::Receiver::Message::RSample));
        out.append(char((raw >> 16) & 0xff)).append(char((raw >> 8) & 0xff)).append(char(raw & 0xff));
        return out;
    };
    // Sets one bit per receiver, for example 7 for three of them. The next bit, which the target
    // gives to its identifier that is no receiver, stays clear.
    const quint16 every = quint16((1u << receivers.size()) - 1);
    QByteArray raw = header(every, 2, false, 0, 0.0f);
    QByteArray converted = header(every, 2, true, every, 0.25f);
    for (int round = 0; round < 2; ++round) {
        for (const quint8 receiver : receivers) {
            // These are the ends of the signed 24-bit range, 8388607 and -8388608.
            raw += sample(receiver, round == 0 ? 0x7fffff : 0x800000);
            // With the factor 0.25 the first value, 1193046, gives 298261.5, which an
            // input-voltage receiver holds at 20000. The second is -74566 and gives -18641.5,
            // inside the limit.
            converted += sample(receiver, round == 0 ? 0x123456 : 0xfedcba);
        }
        // A 7 ends the batch, so the target compares once with one of the two expected samples
        // present and again when all are there.
        raw += char(7);
        converted += char(7);
    }
    write("fuzz_samples", QStringLiteral("raw-extremes"), raw);
    write("fuzz_samples", QStringLiteral("converted"), converted);
    // Clearing bit 0 leaves the first receiver without a factor. The last receiver's 5 is
    // converted to 10 before the first receiver's sample stops the intake.
    write("fuzz_samples", QStringLiteral("missing-factor"),
          header(every, 1, true, quint16(every & ~1u), 2.0f) + sample(receivers.last(), 5)
              + sample(receivers.first(), 5));
    // Identifier 200 is no receiver and the next frame has three payload bytes, so neither counts.
    // The first receiver then gets two samples where one is expected, which leaves the acquisition
    // not full.
    write("fuzz_samples", QStringLiteral("foreign-frames"),
          header(1, 1, false, 0, 0.0f) + sample(200, 1) + QByteArray::fromHex("00") + QByteArray::fromHex("0001")
              + QByteArray::fromHex("03") + QByteArray::fromHex("4a0000") + sample(receivers.first(), 1)
              + sample(receivers.first(), 2));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIRECTORY\n");
        return 2;
    }
    g_top = QString::fromLocal8Bit(argv[1]);
    QVector<RecordSample> tasks;
    // Only task records are kept, in the order of the samples, and serverSeeds picks some of them
    // by position in this filtered list.
    for (const RecordSample& sample : RecordSamples::all()) {
        if (sample.task)
            tasks.append(sample);
    }
    taskSeeds(tasks);
    serverSeeds(tasks);
    frameSeeds();
    sampleSeeds();
    moduleSeeds();
    return 0;
}
