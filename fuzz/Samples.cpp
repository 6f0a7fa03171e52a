// Arbitrary frames, in batches, through a worker's sample intake into an acquisition of chosen receivers,
// raw or converted with chosen factors. Against a model of the rules: only a four-byte sample message of a
// receiver counts, its bytes 1 to 3 are a signed 24-bit number, a converted sample is that number times
// the receiver's factor, an input-voltage receiver's held within 20000 mV, and a sample of a receiver
// without a factor ends the intake with the initialization error. After each batch the samples and the
// completeness agree with the model exactly.
// Input: u16 mask of the acquisition's receivers (in identifier order, and one identifier that is no
// receiver), the samples expected (modulo 33), a byte whose bit 0 says convert, u16 mask of the receivers
// with a factor and their factors as u32 float bits; then until the end, a byte that ends the batch when
// it is 7 modulo 8, or else starts a frame: u16 identifier, a length byte (modulo 9) and the payload.

#include "FuzzInput.h"
#include "FuzzModel.h"

#include "hardware/Assistant.h"
#include "hardware/Factors.h"
#include "hardware/Hardware.h"
#include "hardware/ModuleThread.h"
#include "hardware/ReceiversData.h"
#include "records/Report.h"

#include <QMap>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr quint8 NoReceiver = 200;
constexpr float InputVoltageLimit = 20000.0f;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "samples: %s\n", qPrintable(what));
    std::abort();
}

class Intake : public FuzzWorker
{
public:
    using ModuleThread::rxTake;
};

QList<quint8> sorted(const QSet<quint8>& set)
{
    QList<quint8> list = set.values();
    std::sort(list.begin(), list.end());
    return list;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Model
{
    QMap<quint8, QVector<float>> data;
    QMap<quint8, float> factors;
    bool convert = false;
    quint16 samples = 0;

    // False where the intake must stop for a missing factor; then missing names the receiver.
    bool take(const QCanBusFrame& frame, quint8& missing)
    {
        const QByteArray payload = frame.payload();
        const quint8 receiver = quint8(frame.frameId() & 0xff);
        if (!Assistant::receiversHardwareIdentifiers().contains(receiver) || payload.size() != 4
            || quint8(payload.at(0)) != Hardware::Receiver::Message::RSample)
            return true;
        const qint32 shifted = qint32((quint32(quint8(payload.at(1))) << 24) | (quint32(quint8(payload.at(2))) << 16)
                                      | (quint32(quint8(payload.at(3))) << 8));
        const int raw = shifted / 256;
        float value = float(raw);
        if (convert) {
            if (!factors.contains(receiver)) {
                missing = receiver;
                return false;
            }
            value = float(raw) * factors.value(receiver);
            if (Assistant::inputVoltageReceiversHardwareIdentifiers().contains(receiver))
                value = value > InputVoltageLimit    ? InputVoltageLimit
                        : value <= -InputVoltageLimit ? -InputVoltageLimit
                                                      : value;
        }
        if (data.contains(receiver))
            data[receiver].append(value);
        return true;
    }

    bool full(quint8& incomplete) const
    {
        for (auto receiver = data.constBegin(); receiver != data.constEnd(); ++receiver) {
            if (receiver.value().size() != samples) {
                incomplete = receiver.key();
                return false;
            }
        }
        return true;
    }
};

void compare(const Model& model, const ReceiversData& data)
{
    for (auto receiver = model.data.constBegin(); receiver != model.data.constEnd(); ++receiver) {
        const QVector<float>& taken = data.receiverData(receiver.key());
        const QVector<float>& due = receiver.value();
        if (taken.size() != due.size())
            fail(QStringLiteral("receiver %1 holds %2 samples, not %3")
                     .arg(receiver.key())
                     .arg(taken.size())
                     .arg(due.size()));
        for (int i = 0; i < due.size(); ++i) {
            if (!sameBits(taken[i], due[i]))
                fail(QStringLiteral("receiver %1 sample %2 is %3, not %4")
                         .arg(receiver.key()).arg(i).arg(double(taken[i]), 0, 'g', 9).arg(double(due[i]), 0, 'g', 9));
        }
    }
    quint8 incomplete = 255;
    quint8 dueIncomplete = 255;
    const bool full = data.full(incomplete);
    if (full != model.full(dueIncomplete) || incomplete != dueIncomplete)
        fail(QStringLiteral("completeness %1 naming %2, not %3 naming %4")
                 .arg(full).arg(incomplete).arg(!full).arg(dueIncomplete));
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QList<quint8> receivers = sorted(Assistant::receiversHardwareIdentifiers());
    FuzzInput input(data, size);

    QList<quint8> candidates = receivers;
    candidates.append(NoReceiver);
    const quint16 acquisitionMask = input.u16();
    QSet<quint8> acquisition;
    for (int i = 0; i < candidates.size() && i < 16; ++i) {
        if ((acquisitionMask >> i) & 1)
            acquisition.insert(candidates[i]);
    }

    Model model;
    model.samples = quint16(input.byte() % 33);
    model.convert = (input.byte() & 1) != 0;
    const quint16 factorMask = input.u16();
    Factors::instance()->clearHardwareIdentifiersFactors();
    for (int i = 0; i < receivers.size() && i < 16; ++i) {
        if ((factorMask >> i) & 1) {
            const quint32 bits = input.u32();
            float factor;
            std::memcpy(&factor, &bits, sizeof factor);
            Factors::instance()->addHardwareIdentifierFactor(receivers[i], factor);
            model.factors.insert(receivers[i], factor);
        }
    }
    for (const quint8 receiver : acquisition)
        model.data.insert(receiver, model.samples == 0 ? QVector<float>{0.0f} : QVector<float>{});

    ReceiversData taken(acquisition, model.samples);
    Intake intake;
    bool going = true;
    while (going && !input.atEnd()) {
        QList<QCanBusFrame> batch;
        quint8 missing = 0;
        bool modelGoing = true;
        while (!input.atEnd()) {
            if (input.byte() % 8 == 7)
                break;
            const quint16 identifier = input.u16();
            const QCanBusFrame frame(identifier, input.bytes(input.byte() % 9));
            batch.append(frame);
            if (modelGoing)
                modelGoing = model.take(frame, missing);
        }
        going = intake.rxTake(batch, taken, model.convert);
        if (going != modelGoing)
            fail(going ? QStringLiteral("a sample taken without a factor") : QStringLiteral("stopped for nothing"));
        if (!going) {
            const QString due = Hardware::ServerSide::Error::InitializationError()
                                + QStringLiteral("\nUsualThread::rxConvert, hardwareIdentifier == 0x%1, ")
                                      .arg(missing, 2, 16, QLatin1Char('0'));
            if (!intake.errorText().startsWith(due))
                fail(QStringLiteral("error text \"%1\"").arg(intake.errorText()));
        }
        compare(model, taken);
    }
    return 0;
}
