#pragma once
// What the fuzz targets share of their models: a worker with no task of its own, whose module operations a
// target calls on its own thread, and the rules of the failure messages.

#include "hardware/FrameIdentifier.h"
#include "hardware/Hardware.h"
#include "hardware/ModuleThread.h"
#include "records/Report.h"

#include <QCanBusFrame>
#include <QString>

class FuzzWorker : public ModuleThread
{
public:
    const QString& errorText() const { return m_error; }

protected:
    bool validateTask() override { return true; }
    bool procedure() override { return true; }
    Report& report() override { return m_report; }

private:
    class NoReport : public Report
    {
    public:
        void reset() override { m_records.clear(); }
        quint8 code() const override { return 0; }
        QByteArray toByteArray() const override { return {}; }
        void fromByteArray(const QByteArray&) override {}
    };
    NoReport m_report;
};

// A data frame of the main unit's transmitter or supply manager whose first byte is its failure message.
// The first line of a worker's or a dispatcher's error text: the part a rule words.
inline QString firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

inline bool isFailureMessage(const QCanBusFrame& frame)
{
    const QByteArray payload = frame.payload();
    if (frame.frameType() != QCanBusFrame::DataFrame || payload.isEmpty())
        return false;
    const quint8 module = FrameIdentifier::lowByte(frame.frameId());
    const quint8 code = quint8(payload.at(0));
    return (module == Hardware::Transmitter::Property::HardwareIdentifier
            && code == Hardware::Transmitter::Message::TOff)
        || (module == Hardware::SupplyManager::Property::HardwareIdentifier
            && code == Hardware::SupplyManager::Message::SMOff);
}

// The first line of a failure message's text: its reason's, the transmitter's short circuit worded by the
// short-circuit flag; a short payload or an unknown reason is an unknown error.
inline QString failureText(const QCanBusFrame& frame, bool shortCircuit)
{
    namespace Error = Hardware::ServerSide::Error;
    const QByteArray payload = frame.payload();
    if (payload.size() < 2)
        return Error::UnknownError();
    const quint8 reason = quint8(payload.at(1));
    if (FrameIdentifier::lowByte(frame.frameId()) == Hardware::Transmitter::Property::HardwareIdentifier) {
        namespace Fail = Hardware::Transmitter::Fail;
        switch (reason) {
        case Fail::HighTemperature:
            return Error::TransmitterDetectedHighTemperature();
        case Fail::LongPulse:
            return Error::TransmitterDetectedLongPulse();
        case Fail::ShortCircuit:
            return shortCircuit ? Error::TransmitterDetectedShortCircuit() : Error::TooHighOutputPower();
        case Fail::DischargerFailure:
            return Error::TransmitterDetectedDischargerFailure();
        default:
            return Error::UnknownError();
        }
    }
    namespace Fail = Hardware::SupplyManager::Fail;
    switch (reason) {
    case Fail::Voltage:
        return Error::SupplyManagerDetectedInvalidExternalSupplyVoltage();
    case Fail::Current:
        return Error::SupplyManagerDetectedHighOutputCurrent();
    default:
        return Error::UnknownError();
    }
}
