/*
 * Measures input voltages on the task's M-N channels while current is driven through the electrode
 * pair A-B in half-cycles of alternating polarity. The switches are set first, then the output
 * voltage is chosen from the resistance found with test pulses, and then the channel receivers are
 * turned on. Each half-cycle adds one average per receiver, and from the third on every three
 * neighbours give one estimate. The run ends when the estimates agree closely enough or the
 * half-cycle limit is reached, and the raw samples go into the report. With the external
 * transmitter, m_tempest sends the pulse steps to the other set of commands.
 */
#include "procedures/EriThread.h"

#include "procedures/SurveyRules.h"

#include "hardware/Assistant.h"
#include "hardware/Functions.h"
#include "hardware/Hardware.h"
#include "hardware/NoteBook.h"
#include "hardware/ReceiversData.h"
#include "hardware/Settings.h"
#include "steps/Pauses.h"

#include <QElapsedTimer>

#include <cmath>
#include <vector>

// Receiver identifier to channel number, shared by all workers of this class. The constructor
// fills it once, and reportCycles uses it to sort samples by channel.
QMap<quint8, quint8> EriThread::m_inputVoltageReceiversHardwareIdentifiersChannels;

namespace {

using SurveyRules::Rule;
using SurveyRules::Subject;

constexpr quint8 OutputCurrentReceiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;
constexpr quint8 CurrentLine = 0;
constexpr float MaxCurrent = 1800.0f; // mA
// Together with the full-scale voltage this gives about 244 mV per index step.
constexpr float VoltageIndexSteps = 2047.0f;
constexpr float FullScaleVoltage = 500000.0f; // mV at index 2047
// The report counts half-cycles in one byte.
constexpr int MaxHalfCycles = 255;

// The rules on the pair A-B and on the task as a whole. On one hub A must have the lower electrode
// number, which also rules out A equal to B; on different hubs the numbers may stand in either
// order.
const Rule TaskRows[] = {
    SurveyRules::ToolBoardOff,
    SurveyRules::taskHub<&Subject::a>("aHub == %1, !Assistant::validateHub(aHub)"),
    SurveyRules::taskHub<&Subject::b>("bHub == %1, !Assistant::validateHub(bHub)"),
    SurveyRules::taskRelay<&Subject::a>("aElectrode == %1, !Assistant::validateSwitchRelay(aElectrode)"),
    SurveyRules::taskRelay<&Subject::b>("bElectrode == %1, !Assistant::validateSwitchRelay(bElectrode)"),
    {[](const Subject& s) { return s.a().hub() != s.b().hub() || s.a().electrode() < s.b().electrode(); },
     "aHub == %1, aElectrode == %2, bElectrode == %3, aHub == bHub && aElectrode >= bElectrode",
     [](const Subject& s) { return TaskRules::arguments(s.a().hub(), s.a().electrode(), s.b().electrode()); }},
    SurveyRules::ChannelsGiven,
};

// The rules for a single channel. M and N must not be the same electrode, and neither may be A or
// B. Equal electrode numbers clash only on the same hub: electrode 5 on hub 0 and electrode 5 on
// hub 1 are two electrodes.
const Rule ChannelRows[] = {
    SurveyRules::ChannelInRange,
    SurveyRules::ChannelOnce,
    SurveyRules::MHub,
    SurveyRules::NHub,
    SurveyRules::MRelay,
    SurveyRules::NRelay,
    SurveyRules::channelElectrodes<&Subject::m, &Subject::n>(
        "channel == %1, mHub == %2, mElectrode == %3, mHub == nHub && mElectrode == nElectrode"),
    SurveyRules::channelElectrodes<&Subject::m, &Subject::a>(
        "channel == %1, mHub == %2, mElectrode == %3, mHub == aHub && mElectrode == aElectrode"),
    SurveyRules::channelElectrodes<&Subject::m, &Subject::b>(
        "channel == %1, mHub == %2, mElectrode == %3, mHub == bHub && mElectrode == bElectrode"),
    SurveyRules::channelElectrodes<&Subject::n, &Subject::a>(
        "channel == %1, nHub == %2, nElectrode == %3, nHub == aHub && nElectrode == aElectrode"),
    SurveyRules::channelElectrodes<&Subject::n, &Subject::b>(
        "channel == %1, nHub == %2, nElectrode == %3, nHub == bHub && nElectrode == bElectrode"),
};

} // namespace

EriThread::EriThread(const EriTask& task, QObject* parent)
    : Worker(task, parent)
{
    if (m_inputVoltageReceiversHardwareIdentifiersChannels.isEmpty()) {
        for (quint8 channel = 0; channel < Hardware::Receiver::InputVoltage::Property::Channels; ++channel)
            m_inputVoltageReceiversHardwareIdentifiersChannels.insert(
                Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers[channel], channel);
    }
}

bool EriThread::validateTask()
{
    return acceptTask(SurveyRules::firstViolation(TaskRows, ChannelRows, m_task.channelsMnHubsElectrodes(),
                                                  m_task.abHubsElectrodes(), "EriThread"));
}

// The steps are chained, so the first failure skips the rest, including the closing makeInitAll.
// The switches must be set before makeTxSet, whose test pulses need the path through A and B.
bool EriThread::procedure()
{
    // One task drives one transmitter from its first test pulse to its last half-cycle.
    m_tempest = Settings::instance()->tempest();
    quint16 voltageIndex = 0;
    return makeCheck() && makeInitAll() && makeSwRx() && makeTxSet(voltageIndex) && makeRxSet()
        && makeCycles(voltageIndex) && makeInitAll();
}

// Puts A and B on the current line and the channels on their rows. The apply call comes last, when
// the configuration is complete.
bool EriThread::makeSwRx()
{
    const HubElectrode& a = m_task.abHubsElectrodes().first;
    const HubElectrode& b = m_task.abHubsElectrodes().second;
    // Failure texts raised while A-B is energised name the pair, also when the switches are not told of it.
    NoteBook::instance()->setNote(
        QStringLiteral("A - B: %1:%2 - %3:%4").arg(a.hub()).arg(a.electrode()).arg(b.hub()).arg(b.electrode()));
    // With passAbElectrodes set, the current line is left alone and only the channels are
    // switched. When A and B are on different hubs, each hub carries one end of the pair, so the
    // other side of its current line is turned off: BN on A's hub and AM on B's hub.
    const bool currentLine = m_task.passAbElectrodes()
        || (swConfigure(a.hub(), CurrentLine, a.electrode()) && swConfigure(b.hub(), CurrentLine, b.electrode())
            && (a.hub() == b.hub() || (swBNOff(a.hub(), CurrentLine) && swAMOff(b.hub(), CurrentLine))));
    return currentLine && switchChannels(m_task.channelsMnHubsElectrodes()) && delay(Pauses::Switch) && apply();
}

// Comes after the test pulses, which need only the output receivers turned on by makeTxSet.
bool EriThread::makeRxSet()
{
    return rxSet(channelsReceivers(m_task.channelsMnHubsElectrodes()), true);
}

bool EriThread::makeTxSet(quint16& voltageIndex)
{
    // Needed with either transmitter, and so done before the external one leaves this method:
    // every half-cycle reads the output current.
    if (!rxSet(Assistant::outputCurrentVoltageReceiversHardwareIdentifiers(), true))
        return false;
    if (m_tempest)
        return true;

    // One sample at rest and one in each polarity. The rest value is the receiver's offset and is
    // subtracted from both pulses.
    ReceiversData rest(OutputCurrentReceiver, 1);
    ReceiversData positivePulse(OutputCurrentReceiver, 1);
    ReceiversData negativePulse(OutputCurrentReceiver, 1);
    voltageIndex = Hardware::Transmitter::Property::MinVoltageIndex;
    // The built-in transmitter from here on: the external one has returned above.
    if (!(tctx(voltageIndex) && rxStart(1) && rxGet(rest, Assistant::measurementTimeout(1), true)
          && pulse(true, 1, positivePulse) && pulse(false, 1, negativePulse)))
        return false;

    const float rest0 = Functions::average(rest.receiverData(OutputCurrentReceiver));
    // The larger of the two deviations is used, which gives the lower resistance and thus the more
    // cautious output voltage. With rest 2, positive 52 and negative -47 the deviations are 50 and
    // 49, and 50 is taken.
    const float current = qMax(qAbs(Functions::average(positivePulse.receiverData(OutputCurrentReceiver)) - rest0),
                               qAbs(Functions::average(negativePulse.receiverData(OutputCurrentReceiver)) - rest0));
    // Millivolts over milliamperes give ohms. A current of 0 makes the quotient infinite, and the
    // limit below then reports an open circuit.
    const float resistance = qAbs(Assistant::voltageIndexToVoltage(voltageIndex) / current);
    if (resistance > Hardware::Transmitter::Limit::MaxResistance) {
        m_error = Hardware::ServerSide::Error::OpenCircuit()
            + QStringLiteral("\nEriThread::makeVoltageIndex, resistance == %1, "
                             "resistance > Hardware::Transmitter::Limit::MaxResistance\n")
                  .arg(double(resistance))
            + NoteBook::instance()->note();
        return false;
    }

    voltageIndex = EriThread::voltageIndex(resistance, Settings::instance()->outputVoltage(),
                                           Settings::instance()->maximumOutputPower());
    return tctx(voltageIndex);
}

// Starts from the wanted voltage and lowers it first for the current limit, then for the power
// limit; the units are mV, mA, ohms and microwatts. With 400000 mV on 100 ohms, 4000 mA is cut to
// 1800 mA and 180000 mV. A power limit of 100000000 then gives sqrt(100000000 * 100) = 100000 mV,
// and 409.4 is rounded to index 409 before the range check.
quint16 EriThread::voltageIndex(float resistance, float outputVoltage, float maximumOutputPower)
{
    float voltage = outputVoltage;
    float current = voltage / resistance;
    if (current > MaxCurrent) {
        voltage = resistance * MaxCurrent;
        current = MaxCurrent;
    }
    // Uses the values already limited by current. Since power is voltage squared over resistance,
    // the root gives the voltage that just meets the limit, and the current can only fall further.
    if (voltage * current > maximumOutputPower)
        voltage = float(std::sqrt(double(maximumOutputPower * resistance)));
    // std::round rounds halves away from zero, which for these positive values is halves up.
    const float index = std::round(voltage * VoltageIndexSteps / FullScaleVoltage);
    // The range is checked while the index is still a float, because converting a float that does
    // not fit into quint16 is undefined.
    if (index >= float(Hardware::Transmitter::Property::MaxVoltageIndex + 1))
        return Hardware::Transmitter::Property::MaxVoltageIndex;
    // Written so that a NaN also gets the lowest index.
    if (!(index > float(Hardware::Transmitter::Property::MinVoltageIndex)))
        return Hardware::Transmitter::Property::MinVoltageIndex;
    return quint16(index);
}

// What one measurement's half-cycles read and fill: the settings as they stand when it starts, and every
// container made before the clock starts, so that the loop keeps its timing.
struct EriThread::Cycles
{
    Cycles(QSet<quint8> channelReceivers, float voltage);

    // The first estimate needs three half-cycles.
    static constexpr int FirstEstimate = 2;

    // Members are initialised in the order of their declaration, so this pointer has to stay above
    // the settings read through it, and the sample counts above the timeouts and the containers'
    // sizes.
    const Settings* settings = Settings::instance();
    const float coefficientOfVariation = settings->coefficientOfVariation();
    const int minimumStackings = settings->minimumStackings();
    const int maximumStackings = settings->maximumStackings();
    const quint16 pulseDelay = settings->pulseDelay();
    const quint16 pauseDelay = settings->pauseDelay();
    const quint16 pulseSamples = settings->pulseSamples();
    const quint16 pauseSamples = settings->pauseSamples();
    const quint16 tP = Assistant::measurementTimeout(pulseSamples);
    const quint16 tQ = Assistant::measurementTimeout(pauseSamples);
    const float outputVoltage;
    const QSet<quint8> receivers;
    // The settings task keeps at least one stacking.
    const int count = qBound(FirstEstimate + 1, maximumStackings + 2, MaxHalfCycles);

    QVector<unsigned int> pulseTimeStamps;
    QVector<unsigned int> pauseTimeStamps;
    // One container per possible half-cycle, indexed by its number. Those beyond the last
    // half-cycle run are not reported.
    std::vector<ReceiversData> pulses;
    std::vector<ReceiversData> pauses;
    QMap<quint8, QVector<float>> averages;
    // Two entries behind the averages: the first estimate belongs to half-cycle 2, so entry k
    // belongs to half-cycle k + 2.
    QMap<quint8, QVector<float>> estimates;
};

namespace {

// Lets the constructor initialise the const set in one expression. The set is taken by value, so
// the caller's copy stays as it was.
QSet<quint8> withOutputCurrent(QSet<quint8> receivers)
{
    receivers.insert(OutputCurrentReceiver);
    return receivers;
}

} // namespace

// The number of half-cycles is the maximum number of stackings plus 2, because the first two give
// no estimate: 4 stackings need 6 half-cycles. The bounds keep it between 3 and 255.
EriThread::Cycles::Cycles(QSet<quint8> channelReceivers, float voltage)
    : outputVoltage(voltage)
    , receivers(withOutputCurrent(std::move(channelReceivers)))
{
    pulseTimeStamps.reserve(count);
    pauseTimeStamps.reserve(count);
    pulses.reserve(size_t(count));
    pauses.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        pulses.emplace_back(receivers, pulseSamples);
        pauses.emplace_back(receivers, pauseSamples);
    }
    for (const quint8 receiver : receivers) {
        // Indexing also creates the receiver's entry. halfCycle and estimate walk over the
        // existing entries, so a receiver left out here would be neither averaged nor estimated.
        averages[receiver].reserve(count);
        estimates[receiver].reserve(count - FirstEstimate);
    }
}

bool EriThread::makeCycles(quint16 voltageIndex)
{
    Cycles cycles(channelsReceivers(m_task.channelsMnHubsElectrodes()),
                  Assistant::voltageIndexToVoltage(voltageIndex));
    // All time stamps are milliseconds on this one clock, started only after the containers have
    // been allocated.
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    for (;; ++n) {
        if (!halfCycle(cycles, n, clock))
            return false;
        if (n < Cycles::FirstEstimate)
            continue;
        const float spread = estimate(cycles, n);
        // Only the output current is checked, and only by its newest estimate, which the line
        // above has just appended.
        if (!checkHalfCycle(n, cycles.estimates[OutputCurrentReceiver].last(), cycles.outputVoltage))
            return false;
        // After half-cycle n there are n - 1 estimates, so the first part asks for at least the
        // minimum number of stackings. With a minimum of 3 the earliest stop is n = 4, after five
        // half-cycles. Otherwise the run goes on to the prepared count, which also protects the
        // containers from being indexed past their end.
        if ((n >= cycles.minimumStackings + 1 && spread <= cycles.coefficientOfVariation) || n + 1 == cycles.count)
            break;
    }
    // The break leaves n at the index of the last half-cycle, so the count is one more.
    reportCycles(cycles, n + 1);
    return true;
}

bool EriThread::halfCycle(Cycles& cycles, int n, const QElapsedTimer& clock)
{
    ReceiversData& pulse = cycles.pulses[size_t(n)];
    ReceiversData& pause = cycles.pauses[size_t(n)];
    // Even half-cycles are positive, odd ones negative. The pulse is sampled only after its delay,
    // and the output is stopped once the samples are in. A sampled pause is read before the
    // discharge, and an unsampled one discharges at once and then waits. Both ways add exactly one
    // pause time stamp, which keeps the two stamp lists equally long.
    const bool acquired = (n % 2 == 0 ? positive() : negative()) && delay(cycles.pulseDelay)
        && addTimeStamp(cycles.pulseTimeStamps, quint32(clock.elapsed())) && rxStart(cycles.pulseSamples)
        && rxGet(pulse, cycles.tP, true) && stop()
        && (cycles.pauseSamples > 0
                ? delay(cycles.pauseDelay) && addTimeStamp(cycles.pauseTimeStamps, quint32(clock.elapsed()))
                    && rxStart(cycles.pauseSamples) && rxGet(pause, cycles.tQ, true) && discharge()
                    && delay(Hardware::Transmitter::Property::MinPause)
                : discharge() && addTimeStamp(cycles.pauseTimeStamps, quint32(clock.elapsed()))
                    && delay(cycles.pauseDelay));
    if (!acquired)
        return false;
    // Reached only when the whole half-cycle succeeded, so entry n of every average belongs to
    // half-cycle n.
    for (auto average = cycles.averages.begin(); average != cycles.averages.end(); ++average)
        average->append(Functions::average(pulse.receiverData(average.key())));
    return true;
}

// Needs n of at least 2, as it reaches back two half-cycles. It returns the largest variation
// among the receivers, so the least steady one, the output current included, decides how long the
// run lasts.
float EriThread::estimate(Cycles& cycles, int n)
{
    const float t1 = float(cycles.pulseTimeStamps[n - 2]);
    const float t2 = float(cycles.pulseTimeStamps[n - 1]);
    const float t3 = float(cycles.pulseTimeStamps[n]);
    // Lies below any real coefficient, so the first variation that is a number replaces it. It is
    // returned unchanged when none is.
    float spread = -1.0f;
    for (auto estimate = cycles.estimates.begin(); estimate != cycles.estimates.end(); ++estimate) {
        const QVector<float>& a = cycles.averages[estimate.key()];
        // The last argument is true for odd half-cycles, those that were driven negative.
        estimate->append(Functions::magic(t1, t2, t3, a[n - 2], a[n - 1], a[n], n % 2 == 1));
        // Taken over all estimates so far, including the one just added, not over the newest few.
        const float variation = Functions::coefficientOfVariation(*estimate);
        if (!std::isnan(variation) && variation > spread)
            spread = variation;
    }
    return spread;
}

void EriThread::reportCycles(const Cycles& cycles, int halfCycles)
{
    // With pause sampling off, the report gives a pause length of 1 and the output voltage one
    // zero per pause.
    const quint16 reportedPauseSamples = cycles.pauseSamples > 0 ? cycles.pauseSamples : 1;
    QList<QVector<float>> outputCurrentPulseSamples;
    QList<QVector<float>> outputCurrentPauseSamples;
    QList<QVector<float>> outputVoltagePulseSamples;
    QList<QVector<float>> outputVoltagePauseSamples;
    QMap<quint8, QList<QVector<float>>> channelsPulseSamples;
    QMap<quint8, QList<QVector<float>>> channelsPauseSamples;
    for (int i = 0; i < halfCycles; ++i) {
        const ReceiversData& pulse = cycles.pulses[size_t(i)];
        const ReceiversData& pause = cycles.pauses[size_t(i)];
        outputCurrentPulseSamples.append(pulse.receiverData(OutputCurrentReceiver));
        outputCurrentPauseSamples.append(pause.receiverData(OutputCurrentReceiver));
        // The output voltage is not measured here: the value set for the transmitter is repeated
        // for each sample, with the sign of the half-cycle. At 100000 mV the pulses read 100000,
        // -100000, 100000 and so on.
        outputVoltagePulseSamples.append(
            QVector<float>(cycles.pulseSamples, i % 2 == 1 ? -cycles.outputVoltage : cycles.outputVoltage));
        outputVoltagePauseSamples.append(QVector<float>(reportedPauseSamples, 0.0f));
        for (const quint8 receiver : cycles.receivers) {
            // The output current has its own lists and belongs to no channel.
            if (receiver == OutputCurrentReceiver)
                continue;
            const quint8 channel = m_inputVoltageReceiversHardwareIdentifiersChannels.value(receiver);
            channelsPulseSamples[channel].append(pulse.receiverData(receiver));
            channelsPauseSamples[channel].append(pause.receiverData(receiver));
        }
    }
    // Fits into the byte, because the count never goes above MaxHalfCycles.
    m_report.setCycles(quint8(halfCycles));
    m_report.setPulseSamples(cycles.pulseSamples);
    m_report.setPauseSamples(reportedPauseSamples);
    m_report.setPulseSamplesBeginningsTimeStamps(cycles.pulseTimeStamps);
    m_report.setPauseSamplesBeginningsTimeStamps(cycles.pauseTimeStamps);
    m_report.setOutputCurrentPulseSamples(outputCurrentPulseSamples);
    m_report.setOutputCurrentPauseSamples(outputCurrentPauseSamples);
    m_report.setOutputVoltagePulseSamples(outputVoltagePulseSamples);
    m_report.setOutputVoltagePauseSamples(outputVoltagePauseSamples);
    m_report.setChannelsInputVoltagePulseSamples(channelsPulseSamples);
    m_report.setChannelsInputVoltagePauseSamples(channelsPauseSamples);
}

// Tests the newest output current estimate against the set voltage and puts the reason for a
// failure into m_error. The checks run in a fixed order, so when several would fail the first one
// names the error.
bool EriThread::checkHalfCycle(int n, float outputCurrent, float outputVoltage)
{
    const QString fixedCurrent = QString::number(double(outputCurrent), 'f', 3);
    const QString fixedVoltage = QString::number(double(outputVoltage), 'f', 1);
    if (!Assistant::validateOutputCurrentVoltage(outputCurrent, outputVoltage)) {
        m_error = Hardware::ServerSide::Error::TransmitterDoesNotWork()
            + QStringLiteral("\nEriThread::makeCycles, outputCurrent == %1, outputVoltage == %2, "
                             "!Assistant::validateOutputCurrentVoltage(outputCurrent, outputVoltage)")
                  .arg(fixedCurrent, fixedVoltage);
        return false;
    }
    const float outputPower = qAbs(outputCurrent * outputVoltage);
    // This limit holds only for the external transmitter; the built-in one had its power limited
    // when the index was chosen.
    if (m_tempest && outputPower > Hardware::TEMPEST::Limit::MaxPower) {
        m_error = Hardware::ServerSide::Error::TooHighOutputPower()
            + QStringLiteral("\nEriThread::makeCycles, outputPower == %1, outputPower > Hardware::TEMPEST::Limit::MaxPower")
                  .arg(double(outputPower), 0, 'f', 0);
        return false;
    }
    const float resistance = qAbs(outputVoltage / outputCurrent);
    // Repeats the check made with the test pulses, so a contact lost during the run also ends it.
    // The note added to the text names the A-B pair.
    if (resistance > Hardware::Transmitter::Limit::MaxResistance) {
        m_error = Hardware::ServerSide::Error::OpenCircuit()
            + QStringLiteral("\nEriThread::makeCycles, resistance == %1, "
                             "resistance > Hardware::Transmitter::Limit::MaxResistance\n")
                  .arg(double(resistance), 0, 'f', 1)
            + NoteBook::instance()->note();
        return false;
    }
    // Only the first estimate tells how the transmitter is connected.
    if (n == 2 && (outputCurrent < 0.0f || outputVoltage < 0.0f)) {
        m_error = Hardware::ServerSide::Error::WrongTransmitterConnection()
            + QStringLiteral("\nEriThread::makeCycles, outputCurrent == %1, outputVoltage == %2, "
                             "outputCurrent < 0.0f || outputVoltage < 0.0f")
                  .arg(fixedCurrent, fixedVoltage);
        return false;
    }
    return true;
}

// Returns true in every case, so that the stamp can be taken inside the chain of halfCycle,
// exactly between the wait and the start of sampling.
bool EriThread::addTimeStamp(QVector<unsigned int>& timeStamps, unsigned int timeStamp)
{
    timeStamps.append(timeStamp);
    return true;
}

bool EriThread::txtc(quint16 voltageIndex)
{
    return m_tempest || tctx(voltageIndex);
}

// Like negative and stop, picks the transmitter by m_tempest, which procedure reads once so that
// both polarities of a run go to the same device.
bool EriThread::positive()
{
    return m_tempest ? tcPositive() : txPositive();
}

bool EriThread::negative()
{
    return m_tempest ? tcNegative() : txNegative();
}

bool EriThread::stop()
{
    return m_tempest ? tcStop() : txStop();
}

// The external transmitter gets no discharge command; the step then simply succeeds.
bool EriThread::discharge()
{
    return m_tempest || txDischarge();
}
