/*
 * Brings the instrument into its starting state and builds one result text on the way. Assigned
 * factor files are removed or written first, because the receiver factors loaded afterwards take
 * them as overrides; the language is installed before the texts that follow are made. The steps
 * share m_error and run on after a failure, and the run succeeds if that text is empty at the end.
 * Factors and Support are shared instances, so what is stored there outlasts this worker.
 */
#include "procedures/InitializeThread.h"

#include "hardware/Assistant.h"
#include "hardware/Factors.h"
#include "hardware/Hardware.h"
#include "hardware/Hex.h"
#include "hardware/Settings.h"
#include "hardware/Support.h"
#include "hardware/ToolBoard.h"
#include "qm/Translate.h"
#include "steps/Pauses.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The data card stays read-only but around changes. Fixed texts: nothing from a task reaches a shell.
namespace Card {
constexpr char RemountReadWrite[] = "mount -o remount,rw /mnt/mmcblk0p1";
constexpr char RemountReadOnly[] = "mount -o remount,ro /mnt/mmcblk0p1";
constexpr char RemoveFolder[] = "rm -rf /mnt/mmcblk0p1/assigned";
constexpr char MakeFolder[] = "mkdir -p /mnt/mmcblk0p1/assigned";
} // namespace Card

// Given to delay between switching the charge off and reading the supply voltages.
constexpr quint16 ChargeOffSettle = 100;

QString assignedFactorPath(quint8 hardwareIdentifier)
{
    // Both the writer and the reader of assigned factors take the name from here, so a file
    // written for an identifier is found again under it.
    return QStringLiteral("/mnt/mmcblk0p1/assigned/0x%1").arg(hex(hardwareIdentifier));
}

QString fixed8(float factor)
{
    // 1.25 becomes 1.25000000. QString::number keeps to the C locale, as QTextStream does by
    // default on reading back, so the installed language cannot change the decimal point.
    return QString::number(double(factor), 'f', 8);
}

void shell(const char* command)
{
    // A card that cannot be remounted shows itself in the files that cannot be written.
    const int status = std::system(command);
    Q_UNUSED(status)
}

} // namespace

InitializeThread::InitializeThread(const InitializeTask& task, QObject* parent)
    : Worker(task, parent)
{
}

bool InitializeThread::validateTask()
{
    // Accepts every task; unusable factors are dropped one by one in writeAssignedFactors instead.
    return true;
}

bool InitializeThread::procedure()
{
    // No step stops the run: each failure only leaves its error text, and the last one set wins.
    removeAssignedFactors();
    // Kept aside and not put into m_error, where a later step could overwrite it.
    const QString fileDiagnostic = writeAssignedFactors();
    Translate::translate(m_task.locale());
    QString result = receiverFactors();
    result += supplyCheck();
    probeROff();
    result += QStringLiteral("\n\nROff: %1").arg(QLatin1Char(Support::instance()->ROff() ? '+' : '-'));
    rateGlitchWorkaround();
    m_report.setResult(result);
    // A lost factor file must not pass for success; it is told last, in the language just installed.
    if (!fileDiagnostic.isEmpty())
        m_error = Hardware::ServerSide::Error::InitializationError() + QLatin1Char('\n') + fileDiagnostic;
    return m_error.isEmpty();
}

void InitializeThread::removeAssignedFactors()
{
    // Removal comes before writing, so a task that asks for a reset and also brings factors ends
    // up with just the new files.
    if (!m_task.resetAssignedFactors())
        return;
    remountReadWrite();
    shell(Card::RemoveFolder);
    remountReadOnly();
}

QString InitializeThread::writeAssignedFactors()
{
    QMap<quint8, float> factors;
    const QMap<quint8, float>& assigned = m_task.hardwareIdentifiersAssignedFactors();
    for (auto entry = assigned.cbegin(); entry != assigned.cend(); ++entry) {
        if (Factors::usable(entry.value()))
            factors.insert(entry.key(), entry.value());
    }
    // Filtering comes before the remount, so a task without a usable factor leaves the card
    // read-only. An empty text means that nothing failed.
    if (factors.isEmpty())
        return QString();

    QString diagnostic;
    // Keeps the first failure only. QMap iterates by ascending key, so that is the failing file
    // with the lowest identifier.
    auto failed = [&diagnostic](quint8 hardwareIdentifier, const char* condition) {
        if (diagnostic.isEmpty())
            diagnostic = QStringLiteral("InitializeThread::writeAssignedFactors, hardwareIdentifier == 0x%1, %2")
                             .arg(hex(hardwareIdentifier))
                             .arg(QLatin1String(condition));
    };
    remountReadWrite();
    shell(Card::MakeFolder);
    for (auto entry = factors.cbegin(); entry != factors.cend(); ++entry) {
        QFile file(assignedFactorPath(entry.key()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            failed(entry.key(), "!file.open(QIODevice::WriteOnly | QIODevice::Truncate)");
            // Goes on with the other factors, and the remount to read-only after the loop is still
            // reached.
            continue;
        }
        const QByteArray text = fixed8(entry.value()).toLatin1();
        // QFile buffers its writes, so a full card may not show until the flush.
        if (file.write(text) != text.size() || !file.flush())
            failed(entry.key(), "file.write(text) != text.size() || !file.flush()");
        // Must come before the remount: Linux refuses to make a file system read-only while a file
        // on it is open for writing.
        file.close();
    }
    remountReadOnly();
    return diagnostic;
}

QString InitializeThread::receiverFactors()
{
    // Without this, a receiver that cannot be read this time would keep its factor from an earlier
    // run.
    Factors::instance()->clearHardwareIdentifiersFactors();
    QList<quint8> receivers = Assistant::receiversHardwareIdentifiers().values();
    // A QSet has no fixed order; sorting keeps the lines of the result in the same order on every
    // run.
    std::sort(receivers.begin(), receivers.end());
    int found = 0;
    QString lines;
    for (const quint8 receiver : receivers) {
        float factor = 0.0f;
        // A receiver whose own factor cannot be read gets none at all, even if an assigned file
        // exists for it.
        if (!readReceiverFactor(receiver, factor))
            continue;
        // Replaces factor in place when a usable file exists, so both the shared table and the
        // text get the assigned value, marked with a star.
        const bool overridden = overrideReceiverFactor(receiver, factor);
        Factors::instance()->addHardwareIdentifierFactor(receiver, factor);
        lines += QStringLiteral("\n%1: %2").arg(Hardware::DeviceInfo::shortName(0, receiver), fixed8(factor));
        if (overridden)
            lines += QStringLiteral(" *");
        ++found;
    }
    // Five factors read from six receivers give "5 / 6", followed by one line for each of the
    // five.
    return QStringLiteral("%1 / %2\n").arg(found).arg(receivers.size()) + lines;
}

QString InitializeThread::supplyCheck()
{
    if (ToolBoard::on())
        return QString();
    float externalSupplyVoltage = 0.0f;
    float internalSupplyVoltage = 0.0f;
    bool circuitBreaker = false;
    bool batteryCharge = false;
    // The voltages are read with the charge off and after the settling pause, so that charging
    // does not influence them.
    const bool read = hardResponse(0, Hardware::SupplyManager::Property::HardwareIdentifier)
                      && smCharge(0, false) && delay(ChargeOffSettle)
                      && smSupplyVoltage(0, externalSupplyVoltage, internalSupplyVoltage, circuitBreaker,
                                         batteryCharge)
                      && smCharge(0, true);
    if (!read)
        return QString();
    // A low voltage sets the error but does not return, so the measured value still appears in the
    // result.
    if (internalSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage)
        m_error = Hardware::ServerSide::Error::LowInternalSupplyVoltage()
                  + QStringLiteral("\nInitializeThread::run, intSupplyVoltage == %1, "
                                   "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage")
                        .arg(double(internalSupplyVoltage));
    // The reading is in millivolts: 12345 is shown as 12.345 V.
    return QStringLiteral("\nInternal supply voltage: %1 V").arg(double(internalSupplyVoltage) / 1000.0, 0, 'f', 3);
}

void InitializeThread::probeROff()
{
    // Cleared first, so a silent receiver or a failed probe leaves no answer from an earlier run
    // standing.
    Support::instance()->setROff(false);
    // The first input voltage receiver is probed on behalf of all of them.
    const quint8 receiver = Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers[0];
    bool answered = false;
    if (!softResponse(0, receiver, answered))
        return;
    // Receivers without ROff leave the command unanswered; that is what is being found out, not an error.
    if (rxProbeOff(receiver, answered) && answered)
        Support::instance()->setROff(true);
}

bool InitializeThread::overrideReceiverFactor(quint8 hardwareIdentifier, float& factor)
{
    QFile file(assignedFactorPath(hardwareIdentifier));
    // A missing file is the normal case of no override. On every false return factor keeps the
    // value the caller passed in.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    float value = 0.0f;
    QTextStream(&file) >> value;
    // Asked before closing: a clean close forgets the error of a read.
    const bool read = file.error() == QFileDevice::NoError;
    file.close();
    // Text that is not a number reads as 0, so the verdict is left to the same usable test that
    // guards the writing.
    if (!read || !Factors::usable(value))
        return false;
    factor = value;
    return true;
}

void InitializeThread::remountReadWrite()
{
    shell(Card::RemountReadWrite);
}

void InitializeThread::remountReadOnly()
{
    shell(Card::RemountReadOnly);
}

void InitializeThread::rateGlitchWorkaround()
{
    QSet<quint8> answered;
    if (!softResponse(0, Assistant::receiversHardwareIdentifiers(), answered) || answered.isEmpty())
        return;
    const bool sixtySamplesPerSecond = Settings::instance()->sixtySamplesPerSecond();
    bool changed = false;
    // Sets the opposite rate first and then the wanted one, so the second command is a real change
    // even if the receivers already had that rate. With sixty samples wanted, the calls pass false
    // and then true, with a pause after each. The changed flag is needed for the call but not
    // looked at.
    if (rxRate(answered, !sixtySamplesPerSecond, changed) && delay(Pauses::Rate)
        && rxRate(answered, sixtySamplesPerSecond, changed))
        delay(Pauses::Rate);
}
