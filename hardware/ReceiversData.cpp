/*
 * Both constructors open one vector per receiver; samples are then appended one at a time, and
 * full() compares each vector's length with the expected count. The set of receivers is fixed at
 * construction: adding and reading look a receiver up and never insert one.
 */
#include "hardware/ReceiversData.h"

#include "hardware/Hex.h"

#include <QDebug>

namespace {

// With no samples expected a receiver still holds one 0.0: it averages to 0.0 and is never complete,
// which stands for an acquisition that was left out.
QVector<float> emptyData(quint16 samples)
{
    QVector<float> data;
    if (samples == 0) {
        data.append(0.0f);
    } else {
        // Appending during the acquisition must not reallocate.
        data.reserve(samples);
    }
    return data;
}

} // namespace

ReceiversData::ReceiversData(quint8 hardwareIdentifier, quint16 samples) : m_samples(samples)
{
    m_receiversData.insert(hardwareIdentifier, emptyData(samples));
}

ReceiversData::ReceiversData(const QSet<quint8>& hardwareIdentifiers, quint16 samples) : m_samples(samples)
{
    for (quint8 hardwareIdentifier : hardwareIdentifiers)
        m_receiversData.insert(hardwareIdentifier, emptyData(samples));
}

void ReceiversData::addReceiverDatum(quint8 hardwareIdentifier, float datum)
{
    const auto found = m_receiversData.find(hardwareIdentifier);
    if (found == m_receiversData.end()) {
        qWarning().noquote() << QStringLiteral("ReceiversData::addReceiverDatum, hardwareIdentifier == 0x%1, "
                                               "!m_receiversData.contains(hardwareIdentifier)")
                                    .arg(hex(hardwareIdentifier));
        return;
    }
    // Appends in place through the iterator. Nothing stops at m_samples here, so a surplus sample
    // is kept and shows up in full().
    found.value().append(datum);
}

bool ReceiversData::full(quint8& hardwareIdentifier) const
{
    for (auto receiver = m_receiversData.constBegin(); receiver != m_receiversData.constEnd(); ++receiver) {
        // With 100 expected, 99 and 101 both fail; with 0 expected the placeholder gives 1 != 0.
        if (receiver.value().size() != m_samples) {
            hardwareIdentifier = receiver.key();
            return false;
        }
    }
    return true;
}

const QVector<float>& ReceiversData::receiverData(quint8 hardwareIdentifier) const
{
    // Static, so that the returned reference outlives the call.
    static const QVector<float> none;
    const auto found = m_receiversData.constFind(hardwareIdentifier);
    return found != m_receiversData.constEnd() ? found.value() : none;
}
