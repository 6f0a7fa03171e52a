// The frames the modules send, where the server decodes them. The first byte (modulo Parts) chooses:
// - Replies: a worker's module operations (each reply read behind ModuleThread::exchange, and the
//   laboratory's echo wait), every command answered at once by the frames the input chooses: right
//   replies, replies of a wrong length or command identifier, and any frame at all. Against a model of the
//   wait: the first frame with the module's identifier, the reply's code, the command identifier and the
//   reply's length is the reply; without one the operation fails with the reception error (a soft wait
//   answers no and keeps the error text). Every decoded value is that of the reply's bytes.
// - Recovery: the recovery thread, its replies chosen the same way (but never a third miss in a row, so
//   that no supply reset and its five-second pause comes). It sends exactly its sequence: a command whose
//   reply did not come goes again, one whose reply came is followed by the next step, and it ends.
// - Dispatcher: Core::on_framesReceived through a CAN device of this target's own (below), batches of
//   frames of every kind and error flag and device errors, while a worker whose modules do not answer runs
//   and after. Every frame that is not a data frame is warned of, with its type and flags, and nothing
//   else is; a failure message while the worker runs answers its task with the failure text and starts
//   the recovery; a device error answers it with the data bus error; a report's log holds the last (at
//   most Core::MaxRecords) of the data frames received and the frames the worker wrote, in order.
//
// Input: the part; then for Replies, up to MaxOperations operations until the end, each an operation byte
// (modulo 12), a hub byte (modulo 2) and a module byte, and for every command sent a byte (bits 0 to 2
// all set fail the write; bits 4 and 5 count the reply frames) and each reply frame: a kind byte (modulo
// 4: right, any length, wrong command identifier, any frame) and its bytes. For Recovery, for every
// command sent that awaits a reply a kind byte (modulo 4: right, none, wrong length, wrong command
// identifier; bit 4 puts any frame before it) and its frames' bytes. For Dispatcher, up to 64 events
// until the end: a byte (modulo 8: 0 to 4 a batch, 5 a device error, 6 and 7 a pause of a byte modulo 8
// ms), for a batch a count byte (modulo 8) and each frame: a kind byte (modulo 5: data, error, remote,
// invalid, failure message), u32 identifier or error flags, a length byte (modulo 9) and the payload.

#include "FuzzInput.h"
#include "FuzzModel.h"

#include "hardware/Assistant.h"
#include "hardware/CrashThread.h"
#include "hardware/Hardware.h"
#include "hardware/Record.h"
#include "hardware/RecordInterpreter.h"
#include "hardware/ShortCircuit.h"
#include "hardware/ModuleThread.h"
#include "records/ErrorReport.h"
#include "records/Report.h"
#include "records/SensorsTask.h"
#include "server/Core.h"

#include <QCanBusDevice>
#include <QCanBusFactoryV2>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>
#include <QtPlugin>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

namespace Error = Hardware::ServerSide::Error;
namespace General = Hardware::General;
namespace SupplyManager = Hardware::SupplyManager;
namespace Transmitter = Hardware::Transmitter;
namespace Controller = Hardware::TransmitterController;
namespace Switch = Hardware::Switch;
namespace Receiver = Hardware::Receiver;

enum class Part : quint8 { Replies, Recovery, Dispatcher };
constexpr int Parts = int(Part::Dispatcher) + 1;
constexpr int MaxOperations = 6;

// The laboratory's echo test: its hub, its first module, its code and its data length.
constexpr quint8 EchoHub = 2;
constexpr quint8 EchoIdentifier = 0x4D;
constexpr quint8 EchoCode = 0xCC;
constexpr quint8 EchoDevices = 4;
constexpr int EchoLength = 4;
constexpr quint16 EchoTimeout = 15;
constexpr quint8 RecoveryIdentifier = 255;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "module frames: %s\n", qPrintable(what));
    std::abort();
}

void expect(bool condition, const QString& what)
{
    if (!condition)
        fail(what);
}

// The reply a command awaits: its code and data length; none for a command without a reply.
struct Awaited
{
    bool awaits;
    quint8 message;
    int length;
};

Awaited awaited(quint8 command)
{
    struct Row
    {
        quint8 command;
        quint8 message;
        int length;
    };
    static const Row rows[] = {
        {General::Command::Ping, General::Message::RePing, 0},
        {General::Command::Firmware, General::Message::ReFirmware, 2},
        {SupplyManager::Command::SMExt, SupplyManager::Message::ReSMExt, 2},
        {SupplyManager::Command::SMInt, SupplyManager::Message::ReSMInt, 2},
        {SupplyManager::Command::SMFuse, SupplyManager::Message::ReSMFuse, 1},
        {SupplyManager::Command::SMGetC, SupplyManager::Message::ReSMGetC, 1},
        {SupplyManager::Command::SMRead, SupplyManager::Message::ReSMRead, 2},
        {SupplyManager::Command::SMReset, SupplyManager::Message::ReSMReset, 0},
        {Transmitter::Command::TSet, Transmitter::Message::ReTSet, 1},
        {Transmitter::Command::TStop, Transmitter::Message::ReTStop, 0},
        {Controller::Command::TCSet, Controller::Message::ReTCSet, 1},
        {Switch::Command::SApply, Switch::Message::ReSApply, 0},
        {Switch::Command::SReset, Switch::Message::ReSReset, 0},
        {Receiver::Command::RRate, Receiver::Message::ReRRate, 1},
        {Receiver::Command::RRead, Receiver::Message::ReRRead, 4},
    };
    for (const Row& row : rows) {
        if (row.command == command)
            return {true, row.message, row.length};
    }
    if (command >= EchoCode && command < EchoCode + EchoDevices)
        return {true, command, EchoLength};
    return {false, 0, 0};
}

// A reply frame the input chooses for a command frame; kind modulo 4: right, any length, wrong command
// identifier, any frame.
QCanBusFrame replyFrame(FuzzInput& input, quint8 kind, const QCanBusFrame& sent, const Awaited& reply)
{
    const quint8 commandIdentifier = sent.payload().size() > 1 ? quint8(sent.payload().at(1)) : 0;
    QByteArray head;
    head.append(char(reply.message)).append(char(commandIdentifier));
    switch (kind % 4) {
    case 0:
        return QCanBusFrame(sent.frameId(), head + input.bytes(size_t(reply.length)).leftJustified(reply.length, '\0'));
    case 1:
        return QCanBusFrame(sent.frameId(), head + input.bytes(input.byte() % 7));
    case 2:
        head[1] = char(commandIdentifier + 1 + input.byte() % 254);
        return QCanBusFrame(sent.frameId(), head + QByteArray(reply.length, '\0'));
    default: {
        const quint32 identifier = input.u16();
        return QCanBusFrame(identifier, input.bytes(input.byte() % 9));
    }
    }
}

// The wait's rule: the first frame that is the reply, if any.
bool findReply(const QList<QCanBusFrame>& frames, const QCanBusFrame& sent, const Awaited& reply, QByteArray& data)
{
    const quint8 commandIdentifier = sent.payload().size() > 1 ? quint8(sent.payload().at(1)) : 0;
    for (const QCanBusFrame& frame : frames) {
        const QByteArray payload = frame.payload();
        if (frame.frameId() == sent.frameId() && payload.size() == reply.length + 2
            && quint8(payload.at(0)) == reply.message && quint8(payload.at(1)) == commandIdentifier) {
            data = payload.mid(2);
            return true;
        }
    }
    return false;
}

// One command as the responder saw it: written or not, and the reply the model finds.
struct Exchanged
{
    QCanBusFrame sent;
    bool written = false;
    bool arrived = false;
    QByteArray data;
};

class Worker : public FuzzWorker
{
public:
    using Thread::sendCommand;
    using Thread::waitMessage;
    using ModuleThread::hardResponse;
    using ModuleThread::info;
    using ModuleThread::readReceiverFactor;
    using ModuleThread::rxRate;
    using ModuleThread::rxRead;
    using ModuleThread::smRead;
    using ModuleThread::smSupplyVoltage;
    using ModuleThread::softResponse;
    using ModuleThread::swApply;
    using ModuleThread::tcSet;
    using ModuleThread::txSet;
    void clearError() { m_error.clear(); }
};

template <typename T>
T bigEndian(const QByteArray& data)
{
    return qFromBigEndian<T>(data.constData());
}

bool flagOf(const QByteArray& data)
{
    return data.at(0) != 0;
}

void replies(FuzzInput& input)
{
    Worker worker;
    QList<Exchanged> exchanged;
    QList<QCanBusFrame> buffered;
    QObject::connect(
        &worker, &Thread::s_writeCanBusFrame, &worker,
        [&](const QCanBusFrame& sent) {
            Exchanged current;
            current.sent = sent;
            const quint8 flags = input.byte();
            current.written = (flags & 7) != 7;
            worker.updateWriteCanBusFrameState(current.written);
            const quint8 command = sent.payload().isEmpty() ? 0 : quint8(sent.payload().at(0));
            const Awaited reply = awaited(command);
            QList<QCanBusFrame> frames;
            for (int i = (flags >> 4) % 4; current.written && i > 0; --i)
                frames.append(replyFrame(input, input.byte(), sent, reply));
            worker.updateCanBusFrameBuffer(frames);
            buffered += frames;
            if (current.written && reply.awaits) {
                current.arrived = findReply(buffered, sent, reply, current.data);
                buffered.clear();
            }
            exchanged.append(current);
        },
        Qt::DirectConnection);

    for (int operation = 0; operation < MaxOperations && !input.atEnd(); ++operation) {
        exchanged.clear();
        worker.clearError();
        const quint8 which = input.byte() % 12;
        const quint8 hub = input.byte() % 2;
        const quint8 module = input.byte();
        bool result = false;
        // The outcome of a single exchange that must reply: the result and the error text follow it.
        auto single = [&](const char* name) {
            expect(exchanged.size() == 1, QStringLiteral("%1: %2 commands").arg(name).arg(exchanged.size()));
            const Exchanged& e = exchanged.first();
            expect(result == (e.written && e.arrived), QStringLiteral("%1: result %2").arg(name).arg(result));
            if (!e.written)
                expect(firstLine(worker.errorText()) == Error::CanNotSendFrame(), QStringLiteral("%1: send error").arg(name));
            else if (!e.arrived)
                expect(firstLine(worker.errorText()) == Error::CanNotReceiveFrame(),
                       QStringLiteral("%1: error \"%2\"").arg(name, worker.errorText()));
            else
                expect(worker.errorText().isEmpty(), QStringLiteral("%1: error after a reply").arg(name));
            return e.arrived ? e.data : QByteArray();
        };
        switch (which) {
        case 0: {
            bool answered = true;
            result = worker.softResponse(hub, module, answered);
            expect(exchanged.size() == 1, QStringLiteral("ping: %1 commands").arg(exchanged.size()));
            const Exchanged& e = exchanged.first();
            expect(result == e.written && answered == (e.written && e.arrived), QStringLiteral("soft ping"));
            expect(e.written == worker.errorText().isEmpty(), QStringLiteral("soft ping: error \"%1\"").arg(worker.errorText()));
            break;
        }
        case 1: {
            result = worker.hardResponse(hub, module);
            expect(exchanged.size() == 1, QStringLiteral("hard ping: %1 commands").arg(exchanged.size()));
            const Exchanged& e = exchanged.first();
            expect(result == (e.written && e.arrived), QStringLiteral("hard ping"));
            if (e.written && !e.arrived)
                expect(firstLine(worker.errorText()) == Error::DeviceDoesNotRespond(), QStringLiteral("hard ping: error"));
            break;
        }
        case 2: {
            quint16 firmware = 0xdead;
            result = worker.info(hub, module, firmware);
            const QByteArray data = single("firmware");
            expect(!result || firmware == bigEndian<quint16>(data), QStringLiteral("firmware %1").arg(firmware));
            break;
        }
        case 3: {
            quint16 value = 0xdead;
            result = worker.smRead(hub, (module & 1) != 0, value);
            const QByteArray data = single("supply read");
            expect(!result || value == bigEndian<quint16>(data), QStringLiteral("supply read %1").arg(value));
            break;
        }
        case 4: {
            bool changed = false;
            result = worker.txSet(quint16(module), changed);
            const QByteArray data = single("transmitter set");
            expect(!result || changed == flagOf(data), QStringLiteral("transmitter set changed"));
            break;
        }
        case 5: {
            bool changed = false;
            result = worker.tcSet((module & 1) != 0, changed);
            const QByteArray data = single("controller set");
            expect(!result || changed == flagOf(data), QStringLiteral("controller set changed"));
            break;
        }
        case 6: {
            bool changed = false;
            result = worker.rxRate(module, (hub & 1) != 0, changed);
            const QByteArray data = single("receiver rate");
            expect(!result || changed == flagOf(data), QStringLiteral("receiver rate changed"));
            break;
        }
        case 7: {
            quint32 value = 0xdeadbeef;
            result = worker.rxRead(module, value);
            const QByteArray data = single("receiver read");
            expect(!result || value == bigEndian<quint32>(data), QStringLiteral("receiver read %1").arg(value));
            break;
        }
        case 8: {
            float factor = 0.0f;
            result = worker.readReceiverFactor(module, factor);
            const bool pinged = !exchanged.isEmpty() && exchanged[0].written && exchanged[0].arrived;
            expect(exchanged.size() == (pinged ? 2 : 1), QStringLiteral("factor: %1 commands").arg(exchanged.size()));
            bool due = false;
            if (pinged && exchanged[1].written && exchanged[1].arrived) {
                const quint32 bits = bigEndian<quint32>(exchanged[1].data);
                float read;
                std::memcpy(&read, &bits, sizeof read);
                due = std::isfinite(read) && read != 0.0f;
                expect(std::memcmp(&read, &factor, sizeof read) == 0, QStringLiteral("factor bits"));
            }
            expect(result == due, QStringLiteral("factor: result %1").arg(result));
            break;
        }
        case 9: {
            float external = -1.0f;
            float internal = -1.0f;
            bool breaker = false;
            bool charge = false;
            result = worker.smSupplyVoltage(hub, external, internal, breaker, charge);
            // Two hard reads, then the soft breaker (main unit only) and charge reads.
            const int hard = 2;
            const int all = hub == 0 ? 4 : 3;
            int failedAt = -1;
            for (int i = 0; i < exchanged.size(); ++i) {
                const bool soft = i >= hard;
                if (!exchanged[i].written || (!soft && !exchanged[i].arrived)) {
                    failedAt = i;
                    break;
                }
            }
            expect(exchanged.size() == (failedAt < 0 ? all : failedAt + 1), QStringLiteral("supply: commands"));
            expect(result == (failedAt < 0), QStringLiteral("supply: result"));
            if (result) {
                expect(external == float(bigEndian<quint16>(exchanged[0].data)), QStringLiteral("external voltage"));
                expect(internal == float(bigEndian<quint16>(exchanged[1].data)), QStringLiteral("internal voltage"));
                const Exchanged& last = exchanged.last();
                expect(charge == (!last.arrived || flagOf(last.data)), QStringLiteral("battery charge"));
                if (hub == 0)
                    expect(breaker == (!exchanged[2].arrived || flagOf(exchanged[2].data)), QStringLiteral("breaker"));
            }
            break;
        }
        case 10: {
            const quint8 k = module % EchoDevices;
            const quint8 v = quint8(EchoCode + k);
            QByteArray reply(EchoLength, '\0');
            result = worker.sendCommand(EchoHub, quint8(EchoIdentifier + k), v, v, QByteArray(EchoLength, char(v)))
                     && worker.waitMessage(EchoHub, quint8(EchoIdentifier + k), v, v, EchoTimeout, reply);
            const QByteArray data = single("echo");
            expect(!result || reply == data, QStringLiteral("echo data"));
            break;
        }
        default:
            result = worker.swApply(hub, module);
            single("switch apply");
            break;
        }
    }
}

void recovery(FuzzInput& input)
{
    CrashThread thread;
    QList<Exchanged> exchanged;
    QList<QCanBusFrame> buffered;
    int missed = 0;
    QObject::connect(
        &thread, &Thread::s_writeCanBusFrame, &thread,
        [&](const QCanBusFrame& sent) {
            thread.updateWriteCanBusFrameState(true);
            Exchanged current;
            current.sent = sent;
            current.written = true;
            const QByteArray payload = sent.payload();
            const bool identified = payload.size() > 1 && quint8(payload.at(1)) == RecoveryIdentifier;
            const Awaited reply = awaited(identified ? quint8(payload.at(0)) : 0xff);
            if (identified && reply.awaits) {
                quint8 kind = input.byte();
                QList<QCanBusFrame> frames;
                if ((kind & 0x10) != 0)
                    frames.append(replyFrame(input, 3, sent, reply));
                // A third miss in a row would reset the supply, with a pause of seconds.
                if (missed == 2)
                    kind = 0;
                switch (kind % 4) {
                case 0:
                    frames.append(replyFrame(input, 0, sent, reply));
                    break;
                case 2:
                    frames.append(QCanBusFrame(sent.frameId(), payload.left(2).replace(0, 1, QByteArray(1, char(reply.message)))
                                                                    + QByteArray(reply.length + 1, '\0')));
                    break;
                case 3:
                    frames.append(replyFrame(input, 2, sent, reply));
                    break;
                default:
                    break;
                }
                thread.updateCanBusFrameBuffer(frames);
                buffered += frames;
                current.arrived = findReply(buffered, sent, reply, current.data);
                buffered.clear();
                missed = current.arrived ? 0 : missed + 1;
            }
            exchanged.append(current);
        },
        Qt::DirectConnection);
    thread.start();
    expect(thread.wait(20000), QStringLiteral("the recovery does not end"));

    // The steps in order, each a frame; those with a command identifier await their reply.
    QList<QCanBusFrame> steps;
    auto command = [](quint8 hardwareIdentifier, quint8 code) {
        return QCanBusFrame(hardwareIdentifier, QByteArray(1, char(code)) + char(RecoveryIdentifier));
    };
    steps.append(command(Transmitter::Property::HardwareIdentifier, Transmitter::Command::TStop));
    steps.append(command(Transmitter::Property::HardwareIdentifier, Transmitter::Command::TDischarge));
    steps.append(command(Switch::Property::HardwareIdentifiers[0], Switch::Command::SReset));
    steps.append(command(Switch::Property::HardwareIdentifiers[1], Switch::Command::SReset));
    steps.append(QCanBusFrame(Receiver::Property::BroadcastHardwareIdentifier, QByteArray(1, char(Receiver::Command::RStop))));
    for (const quint8 receiver : Assistant::receiversHardwareIdentifiers())
        steps.append(command(receiver, General::Command::Ping));

    int step = 0;
    for (const Exchanged& e : exchanged) {
        expect(step < steps.size(), QStringLiteral("a frame after the last step"));
        const QCanBusFrame& due = steps[step];
        expect(e.sent.frameId() == due.frameId() && e.sent.payload() == due.payload(),
               QStringLiteral("frame %1#%2 where %3#%4 is due")
                   .arg(e.sent.frameId())
                   .arg(QString::fromLatin1(e.sent.payload().toHex()))
                   .arg(due.frameId())
                   .arg(QString::fromLatin1(due.payload().toHex())));
        const QByteArray payload = due.payload();
        const bool awaits = payload.size() > 1 && awaited(quint8(payload.at(0))).awaits;
        // The transmitter's stop goes again until it is answered; so does every other awaited command.
        if (!awaits || e.arrived)
            ++step;
    }
    expect(step == steps.size(), QStringLiteral("the recovery ended after %1 of %2 steps").arg(step).arg(steps.size()));
}


// The CAN device of the dispatcher part, "serversidefuzz", built into this target as a static plug-in:
// it delivers what the input chooses at once, answers the recovery's commands (so that a recovery ends
// within milliseconds) and leaves the worker's unanswered, and keeps the model of the log.
class FuzzCanDevice : public QCanBusDevice
{
    Q_OBJECT

public:
    static FuzzCanDevice* opened;

    struct Logged
    {
        QCanBusFrame frame;
        bool output;
    };
    // Every data frame delivered and every frame a worker wrote, in order: what the dispatcher logs.
    QList<Logged> log;

    explicit FuzzCanDevice(QObject* parent = nullptr) : QCanBusDevice(parent) { opened = this; }

    bool writeFrame(const QCanBusFrame& frame) override
    {
        if (state() != ConnectedState)
            return false;
        const QByteArray payload = frame.payload();
        const bool recovery = (payload.size() > 1 && quint8(payload.at(1)) == RecoveryIdentifier)
                              || (payload.size() == 1 && quint8(payload.at(0)) == Receiver::Command::RStop);
        if (!recovery) {
            log.append({frame, true});
        } else {
            const Awaited reply = awaited(quint8(payload.at(0)));
            if (payload.size() > 1 && reply.awaits) {
                const QCanBusFrame answer(frame.frameId(), QByteArray(1, char(reply.message)) + char(RecoveryIdentifier)
                                                               + QByteArray(reply.length, '\0'));
                QMetaObject::invokeMethod(this, [this, answer] { deliver({answer}); }, Qt::QueuedConnection);
            }
        }
        emit framesWritten(1);
        return true;
    }

    QString interpretErrorFrame(const QCanBusFrame&) override { return QString(); }

    void deliver(const QVector<QCanBusFrame>& frames)
    {
        for (const QCanBusFrame& frame : frames) {
            if (frame.frameType() == QCanBusFrame::DataFrame)
                log.append({frame, false});
        }
        enqueueReceivedFrames(frames);
    }

    void raise() { setError(QStringLiteral("fuzz device error"), QCanBusDevice::ReadError); }

protected:
    bool open() override
    {
        setState(ConnectedState);
        return true;
    }
    void close() override { setState(UnconnectedState); }
};

FuzzCanDevice* FuzzCanDevice::opened = nullptr;

class FuzzCanBusPlugin : public QObject, public QCanBusFactoryV2
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QCanBusFactory" FILE "fuzzcan.json")
    Q_INTERFACES(QCanBusFactoryV2)

public:
    QCanBusDevice* createDevice(const QString&, QString*) const override { return new FuzzCanDevice; }
    QList<QCanBusDeviceInfo> availableDevices(QString*) const override { return {}; }
};

QStringList warnings;

struct Answer
{
    quint32 identifier;
    QString error;
    QStringList records;
    int logged;
};

QString flagsText(QCanBusFrame::FrameErrors errors)
{
    QStringList bits;
    for (int bit = 0; bit < 32; ++bit) {
        if (quint32(errors) & (quint32(1) << bit))
            bits.append(QStringLiteral("0x%1").arg(quint32(1) << bit, 0, 16));
    }
    return QStringLiteral("QFlags(%1)").arg(bits.join(QLatin1Char('|')));
}

QCanBusFrame busFrame(FuzzInput& input)
{
    const quint8 kind = input.byte() % 5;
    const quint32 value = input.u32();
    const QByteArray payload = input.bytes(input.byte() % 9);
    QCanBusFrame frame(value, payload);
    switch (kind) {
    case 1:
        frame.setFrameType(QCanBusFrame::ErrorFrame);
        frame.setError(QCanBusFrame::FrameErrors(int(value & 0x1fffffff)));
        break;
    case 2:
        frame.setFrameType(QCanBusFrame::RemoteRequestFrame);
        break;
    case 3:
        frame.setFrameType(QCanBusFrame::InvalidFrame);
        break;
    case 4: {
        const bool transmitter = (value & 1) != 0;
        const QByteArray code(1, char(transmitter ? Transmitter::Message::TOff : SupplyManager::Message::SMOff));
        frame = QCanBusFrame(transmitter ? Transmitter::Property::HardwareIdentifier
                                         : SupplyManager::Property::HardwareIdentifier,
                             code + payload);
        break;
    }
    default:
        break;
    }
    return frame;
}

void pump(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    } while (clock.elapsed() < milliseconds);
}

QString withoutTime(const QString& line)
{
    return line.section(QLatin1Char('|'), 1);
}

void dispatcher(FuzzInput& input)
{
    static Core* const core = new Core;
    static QList<Answer> answers;
    static quint32 identifier = 0;
    static bool connected = false;
    FuzzCanDevice* const device = FuzzCanDevice::opened;
    expect(device != nullptr, QStringLiteral("the dispatcher did not open the fuzz device"));
    if (!connected) {
        QObject::connect(core, &Core::s_report, core, [device](const Report* report) {
            const auto* error = dynamic_cast<const ErrorReport*>(report);
            answers.append({report->identifier(), error != nullptr ? error->errorString() : QString(),
                            report->records(), device->log.size()});
        });
        connected = true;
    }

    // A task whose worker runs, once no recovery runs any more.
    int taskStart = 0;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        answers.clear();
        taskStart = device->log.size();
        core->performTask(std::make_unique<SensorsTask>(++identifier).get());
        if (answers.isEmpty())
            break;
        expect(firstLine(answers.first().error) == Error::RunningSystemRecovery(),
               QStringLiteral("a sensors task answered at once: \"%1\"").arg(answers.first().error));
        expect(clock.elapsed() < 10000, QStringLiteral("the recovery does not end"));
        pump(5);
    }
    warnings.clear();

    // What the answer must be while the model is sure: none yet, or a failure or bus error text.
    QString due;
    bool sure = true;
    for (int event = 0; event < 64 && !input.atEnd(); ++event) {
        const quint8 which = input.byte() % 8;
        if (which <= 4) {
            QVector<QCanBusFrame> frames;
            for (int i = input.byte() % 8; i > 0; --i)
                frames.append(busFrame(input));
            QStringList warned;
            QString failure;
            for (const QCanBusFrame& frame : frames) {
                if (frame.frameType() != QCanBusFrame::DataFrame) {
                    warned.append(QStringLiteral("Core::on_framesReceived, frameType == %1, frameType != "
                                                 "QCanBusFrame::DataFrame")
                                      .arg(int(frame.frameType())));
                    warned.append(flagsText(frame.error()));
                } else if (failure.isNull() && isFailureMessage(frame)) {
                    failure = failureText(frame, ShortCircuit::instance()->shortCircuit());
                }
            }
            const bool running = answers.isEmpty();
            const int before = answers.size();
            device->deliver(frames);
            expect(warnings == warned, QStringLiteral("warnings \"%1\" where \"%2\" are due")
                                           .arg(warnings.join(QLatin1String("\", \"")),
                                                warned.join(QLatin1String("\", \""))));
            warnings.clear();
            if (sure && !failure.isNull()) {
                // The recovery starts; from now on its end is a matter of time.
                if (running)
                    due = failure;
                expect(answers.size() == before + (running ? 1 : 0),
                       QStringLiteral("a failure message answered %1 times").arg(answers.size() - before));
                sure = false;
            }
        } else if (which == 5) {
            const bool running = answers.isEmpty();
            const int before = answers.size();
            device->raise();
            if (sure) {
                // Answered even when no worker runs: for the last task.
                if (running)
                    due = Error::DataBusError();
                expect(answers.size() == before + 1,
                       QStringLiteral("a device error answered %1 times").arg(answers.size() - before));
                sure = false;
            }
            warnings.clear();
        } else {
            pump(input.byte() % 8);
            expect(warnings.isEmpty(), QStringLiteral("warning \"%1\"").arg(warnings.join(QLatin1String("\", \""))));
        }
    }

    clock.restart();
    while (answers.isEmpty()) {
        expect(clock.elapsed() < 5000, QStringLiteral("the task is not answered"));
        pump(1);
    }
    pump(2);
    const Answer answer = answers.first();
    expect(answer.identifier == identifier, QStringLiteral("the answer is for %1").arg(answer.identifier));
    for (int i = 1; i < answers.size(); ++i)
        expect(answers[i].identifier == identifier && firstLine(answers[i].error) == Error::DataBusError(),
               QStringLiteral("a second answer: \"%1\"").arg(answers[i].error));
    if (!due.isNull())
        expect(firstLine(answer.error) == due, QStringLiteral("answer \"%1\" where \"%2\" is due").arg(answer.error, due));
    else
        expect(answer.error.isNull() || firstLine(answer.error) == Error::CanNotReceiveFrame(),
               QStringLiteral("answer \"%1\"").arg(answer.error));

    QList<Record> records;
    for (int i = qMax(taskStart, answer.logged - Core::MaxRecords); i < answer.logged; ++i)
        records.append(Record(0, device->log[i].frame, device->log[i].output));
    const QStringList lines = RecordInterpreter::recordsToStringList(records);
    expect(answer.records.size() == lines.size(),
           QStringLiteral("%1 log lines where %2 are due").arg(answer.records.size()).arg(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        expect(withoutTime(answer.records[i]) == withoutTime(lines[i]),
               QStringLiteral("log line \"%1\" where \"%2\" is due").arg(answer.records[i], lines[i]));
    device->log.clear();
}

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    warnings.append(message);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(collect);
    qputenv("SERVERSIDE_CAN_PLUGIN", "serversidefuzz");
    static int argc = 1;
    static char name[] = "fuzz_module_frames";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    switch (Part(input.byte() % Parts)) {
    case Part::Replies:
        replies(input);
        break;
    case Part::Recovery:
        recovery(input);
        break;
    case Part::Dispatcher:
        dispatcher(input);
        break;
    }
    warnings.clear();
    return 0;
}

Q_IMPORT_PLUGIN(FuzzCanBusPlugin)

#include "ModuleFrames.moc"

