/*
 * Builds the sample records and, with each, a closure that compares another record with it. The
 * sample templates wrap a concrete record in a shared constant copy and hide its class behind
 * TaskReport, while the typed comparison lives on inside the closure. Reports pass through withLog
 * first, which gives them an identifier and log lines. all() fills the list anew on each call, and
 * create() goes from a sample back to a new object with the same code, which a test can fill and
 * hand to sameFields.
 */
#include "RecordSamples.h"

#include "records/CancelReport.h"
#include "records/CancelTask.h"
#include "records/CommandReport.h"
#include "records/CommandTask.h"
#include "records/EngineReport.h"
#include "records/EngineTask.h"
#include "records/EriReport.h"
#include "records/EriTask.h"
#include "records/ErrorReport.h"
#include "records/FindReport.h"
#include "records/FindTask.h"
#include "records/HiddenReport.h"
#include "records/HiddenTask.h"
#include "records/HubsReport.h"
#include "records/HubsTask.h"
#include "records/InitializeReport.h"
#include "records/InitializeTask.h"
#include "records/LabReport.h"
#include "records/LabTask.h"
#include "records/Reports.h"
#include "records/ResistanceReport.h"
#include "records/ResistanceTask.h"
#include "records/SensorsReport.h"
#include "records/SensorsTask.h"
#include "records/SettingsReport.h"
#include "records/SettingsTask.h"
#include "records/SpReport.h"
#include "records/SpTask.h"
#include "records/StandReport.h"
#include "records/StandTask.h"
#include "records/Tasks.h"

namespace {

using HubsElectrodes = QPair<HubElectrode, HubElectrode>;

// The same function needs to compare only the fields of T itself: the class, the identifier and,
// for a report, the log are checked here before it runs. T must be written out in a call that
// passes a lambda, because it cannot be deduced through std::function from a lambda's type.
template <typename T>
RecordSample sample(const char* name, const T& record, std::function<bool(const T&, const T&)> same)
{
    RecordSample result;
    result.name = QString::fromLatin1(name);
    // The flag follows from the class at compile time, so it cannot disagree with the record;
    // create() chooses its factory by it.
    result.task = std::is_base_of_v<Task, T>;
    // The record is copied once, and the sample and its closure share that copy. Copies of the
    // sample share it too, and sameFields stays usable for as long as any of them lives.
    auto own = std::make_shared<const T>(record);
    result.record = own;
    result.sameFields = [own, same](const TaskReport& other) {
        // The pointer form of the cast gives null for a record of another class, so a mismatch
        // compares as false instead of throwing.
        const auto* typed = dynamic_cast<const T*>(&other);
        if (typed == nullptr || typed->identifier() != own->identifier())
            return false;
        // The branch is compiled for reports only, so a task class need not have records(). A
        // lambda in all() therefore never has to mention the log.
        if constexpr (std::is_base_of_v<Report, T>) {
            if (typed->records() != own->records())
                return false;
        }
        return same(*own, *typed);
    };
    return result;
}

// For a class without fields of its own to compare. The comparison still fails on another class,
// another identifier or, for a report, another log, since the general template checks those before
// it calls the lambda.
template <typename T>
RecordSample sample(const char* name, const T& record)
{
    return sample<T>(name, record, [](const T&, const T&) { return true; });
}

// Compares getter by getter and the voltages exactly, without a tolerance: a value must come back
// bit for bit, not merely close.
bool sameSensorsData(const SensorsData& a, const SensorsData& b)
{
    return a.sensors() == b.sensors() && a.externalSupplyVoltage() == b.externalSupplyVoltage()
        && a.internalSupplyVoltage() == b.internalSupplyVoltage() && a.circuitBreaker() == b.circuitBreaker()
        && a.batteryCharge() == b.batteryCharge();
}

// Takes the report by value and returns the same concrete type, so the fields set before the call
// are kept and sample() still sees the real class rather than Report. The two log lines differ, so
// a lost or exchanged line shows.
template <typename T>
T withLog(T report, quint32 identifier)
{
    report.setIdentifier(identifier);
    report.setRecords({QStringLiteral("0.000 <- 0x00000001 20 01"), QStringLiteral("0.004 -> 0x00000001 2f 01")});
    return report;
}

} // namespace

namespace RecordSamples {

// Identifiers differ throughout: the first task has a wide one, the other tasks run from 11 to 23
// and the reports from 31 to 45. A record matched with the wrong sample is thus told apart even
// when its class has no other fields. A field added to a record class is compared only once its
// getter joins the lambda here.
QVector<RecordSample> all()
{
    QVector<RecordSample> samples;

    // The identifier has four different bytes, so a byte that is lost or moved changes the value.
    samples << sample("CancelTask", CancelTask(0x01020304));
    // The length is given because the parameters begin with a zero byte: read as a C string they
    // would end at once and leave an empty array instead of three bytes.
    samples << sample<CommandTask>("CommandTask", CommandTask(11, "TSet", QByteArray("\x00\x10\x03", 3), 250),
        [](const CommandTask& a, const CommandTask& b) {
            return a.command() == b.command() && a.parameters() == b.parameters() && a.pause() == b.pause();
        });
    // 1023 is 0x03ff, which needs two bytes; cut to one it would come back as 255 and compare
    // unequal.
    samples << sample<EngineTask>("EngineTask", EngineTask(12, EngineTask::Exercise::TxToggle, 1023),
        [](const EngineTask& a, const EngineTask& b) {
            return a.ex() == b.ex() && a.voltageIndex() == b.voltageIndex();
        });
    // The channels are 0 and 10, not 0 and 1, so a channel number mistaken for a position in the
    // list shows. The electrodes lie on both hubs for the same reason.
    samples << sample<EriTask>("EriTask",
        EriTask(13, {HubElectrode(0, 1), HubElectrode(1, 49)},
            {{0, {HubElectrode(0, 2), HubElectrode(0, 3)}}, {10, {HubElectrode(1, 4), HubElectrode(1, 5)}}}, true),
        [](const EriTask& a, const EriTask& b) {
            return a.abHubsElectrodes() == b.abHubsElectrodes()
                && a.channelsMnHubsElectrodes() == b.channelsMnHubsElectrodes()
                && a.passAbElectrodes() == b.passAbElectrodes();
        });
    samples << sample<FindTask>("FindTask", FindTask(14, true, 1),
        [](const FindTask& a, const FindTask& b) { return a.plus() == b.plus() && a.hub() == b.hub(); });
    samples << sample<HubsTask>(
        "HubsTask", HubsTask(15, 2), [](const HubsTask& a, const HubsTask& b) { return a.hubs() == b.hubs(); });
    // Both factors are sums of powers of two (1.25 = 1 + 1/4, 0.875 = 1/2 + 1/4 + 1/8), so a float
    // holds them exactly and == is a fair test.
    samples << sample<InitializeTask>("InitializeTask", InitializeTask(16, 1, true, {{5, 1.25f}, {15, 0.875f}}),
        [](const InitializeTask& a, const InitializeTask& b) {
            return a.locale() == b.locale() && a.resetAssignedFactors() == b.resetAssignedFactors()
                && a.hardwareIdentifiersAssignedFactors() == b.hardwareIdentifiersAssignedFactors();
        });
    // The numbers after the row list all differ, so two fields exchanged on the way compare
    // unequal. 500 also does not fit in one byte.
    samples << sample<LabTask>("LabTask",
        LabTask(17, LabTask::Test::SystemTransmitterTest, {{1, 2}, {6, 49}}, {0, 3, 6}, 1, 5, 25, 49, 3, 500, 250, 100,
            102, true, false, true),
        [](const LabTask& a, const LabTask& b) {
            return a.test() == b.test() && a.rowsRelays() == b.rowsRelays() && a.rows() == b.rows()
                && a.hub() == b.hub() && a.hardwareIdentifier() == b.hardwareIdentifier()
                && a.firstRelay() == b.firstRelay() && a.lastRelay() == b.lastRelay() && a.cycles() == b.cycles()
                && a.pulse() == b.pulse() && a.pause() == b.pause() && a.samples() == b.samples()
                && a.voltageIndex() == b.voltageIndex() && a.convert() == b.convert() && a.positive() == b.positive()
                && a.plus() == b.plus();
        });
    samples << sample<ResistanceTask>("ResistanceTask", ResistanceTask(18, HubElectrode(1, 42)),
        [](const ResistanceTask& a, const ResistanceTask& b) { return a.hubElectrode() == b.hubElectrode(); });
    samples << sample("SensorsTask", SensorsTask(19));
    // All ten numbers differ, so an exchange of any two shows. 2.0e8 is beyond 24 bits but still
    // exact in a float, being 781250 times 256.
    samples << sample<SettingsTask>("SettingsTask",
        SettingsTask(20, 5.0f, 2.0e8f, 10, 2, 100000.0f, 40, 100, 45, 200, 50, true, true),
        [](const SettingsTask& a, const SettingsTask& b) {
            return a.coefficientOfVariation() == b.coefficientOfVariation()
                && a.maximumOutputPower() == b.maximumOutputPower() && a.maximumStackings() == b.maximumStackings()
                && a.minimumStackings() == b.minimumStackings() && a.outputVoltage() == b.outputVoltage()
                && a.pauseDelay() == b.pauseDelay() && a.pauseSamples() == b.pauseSamples()
                && a.pulseDelay() == b.pulseDelay() && a.pulseSamples() == b.pulseSamples()
                && a.selfPotentialSamples() == b.selfPotentialSamples()
                && a.sixtySamplesPerSecond() == b.sixtySamplesPerSecond() && a.tempest() == b.tempest();
        });
    // The second pair is (0, 9) and (1, 0): with the halves of each electrode exchanged it would
    // read (9, 0) and (0, 1).
    samples << sample<SpTask>("SpTask",
        SpTask(21, {{3, {HubElectrode(0, 7), HubElectrode(0, 8)}}, {4, {HubElectrode(0, 9), HubElectrode(1, 0)}}}),
        [](const SpTask& a, const SpTask& b) { return a.channelsMnHubsElectrodes() == b.channelsMnHubsElectrodes(); });
    samples << sample<HiddenTask>("HiddenTask", HiddenTask(22, true, true, 3, 4, 120, 30, 2500.0f, 1000.0f, 47.5f),
        [](const HiddenTask& a, const HiddenTask& b) {
            return a.open() == b.open() && a.plus() == b.plus() && a.aElectrode() == b.aElectrode()
                && a.bElectrode() == b.bElectrode() && a.pulseDuration() == b.pulseDuration()
                && a.samples() == b.samples() && a.outputVoltage() == b.outputVoltage()
                && a.bridgeResistance() == b.bridgeResistance() && a.targetResistance() == b.targetResistance();
        });
    samples << sample<StandTask>("StandTask", StandTask(23, StandTask::Test::ContactsTest, 3, 25, 49, 6, 100, 2, true),
        [](const StandTask& a, const StandTask& b) {
            return a.test() == b.test() && a.hardwareIdentifier() == b.hardwareIdentifier()
                && a.firstRelay() == b.firstRelay() && a.lastRelay() == b.lastRelay() && a.rows() == b.rows()
                && a.time() == b.time() && a.cycles() == b.cycles() && a.am() == b.am();
        });

    samples << sample("CancelReport", withLog(CancelReport(), 31));
    {
        // Each block has a scope of its own, so that every report with fields can be called report
        // without carrying values over from the one before.
        CommandReport report;
        report.setResult(QStringLiteral("0x12"));
        samples << sample<CommandReport>("CommandReport", withLog(report, 32),
            [](const CommandReport& a, const CommandReport& b) { return a.result() == b.result(); });
    }
    samples << sample("EngineReport", withLog(EngineReport(), 33));
    {
        EriReport report;
        // The counts describe the lists below: two cycles give two inner lists, with three samples
        // each in a pulse and one in a pause. The second cycle has the opposite sign in the
        // currents and output voltages.
        report.setCycles(2);
        report.setPulseSamples(3);
        report.setPauseSamples(1);
        // Pulses and pauses alternate in time: 100, 1100, 2100, 3100. No stamp occurs in both
        // lists, so one list taken for the other shows.
        report.setPulseSamplesBeginningsTimeStamps({100, 2100});
        report.setPauseSamplesBeginningsTimeStamps({1100, 3100});
        report.setOutputCurrentPulseSamples({{10.0f, 10.5f, 11.0f}, {-10.0f, -10.5f, -11.0f}});
        report.setOutputCurrentPauseSamples({{0.25f}, {-0.25f}});
        report.setOutputVoltagePulseSamples({{48000.0f, 48100.0f, 48200.0f}, {-48000.0f, -48100.0f, -48200.0f}});
        report.setOutputVoltagePauseSamples({{1.0f}, {-1.0f}});
        // Channel 7 is uneven on purpose of the comparison: it has one sample per cycle where
        // pulseSamples says three, and it is absent from the pause map below. The lists must keep
        // their own lengths and the two maps their own keys to compare equal.
        report.setChannelsInputVoltagePulseSamples(
            {{0, {{1.5f, 1.5f, 1.5f}, {-1.5f, -1.5f, -1.5f}}}, {7, {{2.0f}, {3.0f}}}});
        report.setChannelsInputVoltagePauseSamples({{0, {{0.125f}, {-0.125f}}}});
        samples << sample<EriReport>("EriReport", withLog(report, 34), [](const EriReport& a, const EriReport& b) {
            return a.cycles() == b.cycles() && a.pulseSamples() == b.pulseSamples()
                && a.pauseSamples() == b.pauseSamples()
                && a.pulseSamplesBeginningsTimeStamps() == b.pulseSamplesBeginningsTimeStamps()
                && a.pauseSamplesBeginningsTimeStamps() == b.pauseSamplesBeginningsTimeStamps()
                && a.outputCurrentPulseSamples() == b.outputCurrentPulseSamples()
                && a.outputCurrentPauseSamples() == b.outputCurrentPauseSamples()
                && a.outputVoltagePulseSamples() == b.outputVoltagePulseSamples()
                && a.outputVoltagePauseSamples() == b.outputVoltagePauseSamples()
                && a.channelsInputVoltagePulseSamples() == b.channelsInputVoltagePulseSamples()
                && a.channelsInputVoltagePauseSamples() == b.channelsInputVoltagePauseSamples();
        });
    }
    {
        ErrorReport report;
        // The text holds a line break, which has to survive as part of the one string.
        report.setErrorString(QStringLiteral("Invalid task\nEriThread::validateTask, channel == 11"));
        samples << sample<ErrorReport>("ErrorReport", withLog(report, 35),
            [](const ErrorReport& a, const ErrorReport& b) { return a.errorString() == b.errorString(); });
    }
    {
        FindReport report;
        // The two entries hold both values of the flag, and 0x0102 has two different bytes, so
        // their order matters.
        report.setDevicesNamesStatesFirmwares(
            {{QStringLiteral("Transmitter"), {true, 0x0102}}, {QStringLiteral("Switch 0"), {false, 0}}});
        samples << sample<FindReport>("FindReport", withLog(report, 36), [](const FindReport& a, const FindReport& b) {
            return a.devicesNamesStatesFirmwares() == b.devicesNamesStatesFirmwares();
        });
    }
    samples << sample("HubsReport", withLog(HubsReport(), 37));
    {
        InitializeReport report;
        report.setResult(QStringLiteral("Receiver 3: 1.00000000"));
        samples << sample<InitializeReport>("InitializeReport", withLog(report, 38),
            [](const InitializeReport& a, const InitializeReport& b) { return a.result() == b.result(); });
    }
    {
        LabReport report;
        report.setOk(true);
        // One sample of each sign, both exact in a float.
        report.setSamples({1.5f, -2.25f});
        report.setText(QStringLiteral("OK"));
        samples << sample<LabReport>("LabReport", withLog(report, 39), [](const LabReport& a, const LabReport& b) {
            return a.ok() == b.ok() && a.samples() == b.samples() && a.text() == b.text();
        });
    }
    {
        ResistanceReport report;
        report.setResistance(1234.5f);
        samples << sample<ResistanceReport>("ResistanceReport", withLog(report, 40),
            [](const ResistanceReport& a, const ResistanceReport& b) { return a.resistance() == b.resistance(); });
    }
    {
        SensorsData full;
        // The two supply voltages differ, so one stored in place of the other is noticed.
        full.setExternalSupplyVoltage(12500.0f);
        full.setInternalSupplyVoltage(11800.0f);
        full.setCircuitBreaker(true);
        full.setBatteryCharge(true);
        // The second hub has only the breaker set, so data of the first hub repeated for it would
        // compare unequal.
        SensorsData breaker;
        breaker.setCircuitBreaker(true);
        SensorsReport report;
        report.setHubsSensorsData({{0, full}, {1, breaker}});
        samples << sample<SensorsReport>(
            "SensorsReport", withLog(report, 41), [](const SensorsReport& a, const SensorsReport& b) {
                const auto& x = a.hubsSensorsData();
                const auto& y = b.hubsSensorsData();
                // The keys go first: equal key lists mean equal sizes, and std::equal with three
                // iterators reads as many elements from y as x has. They also mean that both
                // iterations meet the same channels of data in the same order. Dereferencing a Qt
                // map iterator gives the value alone, so the predicate takes SensorsData.
                return x.keys() == y.keys()
                    && std::equal(x.cbegin(), x.cend(), y.cbegin(),
                        [](const SensorsData& p, const SensorsData& q) { return sameSensorsData(p, q); });
            });
    }
    samples << sample("SettingsReport", withLog(SettingsReport(), 42));
    {
        SpReport report;
        report.setSamples(3);
        // Three samples for each channel, as the count above says; the channels differ in sign, so
        // exchanged lists show.
        report.setChannelsInputVoltageSamples({{0, {1.0f, 2.0f, 3.0f}}, {10, {-1.0f, -2.0f, -3.0f}}});
        samples << sample<SpReport>("SpReport", withLog(report, 43), [](const SpReport& a, const SpReport& b) {
            return a.samples() == b.samples() && a.channelsInputVoltageSamples() == b.channelsInputVoltageSamples();
        });
    }
    {
        HiddenReport report;
        report.setResistance(98.25f);
        samples << sample<HiddenReport>("HiddenReport", withLog(report, 44),
            [](const HiddenReport& a, const HiddenReport& b) { return a.resistance() == b.resistance(); });
    }
    {
        StandReport report;
        // The flag says true while the text says FAIL, so neither can be derived from the other
        // unnoticed.
        report.setOk(true);
        report.setText(QStringLiteral("FAIL"));
        report.setResistance(12.5f);
        samples << sample<StandReport>(
            "StandReport", withLog(report, 45), [](const StandReport& a, const StandReport& b) {
                return a.ok() == b.ok() && a.text() == b.text() && a.resistance() == b.resistance();
            });
    }
    return samples;
}

// The code alone does not choose the class, since a task and the report that answers it can have
// the same code; the task flag picks the factory. The values of the sample are not copied into the
// new object.
std::unique_ptr<TaskReport> create(const RecordSample& sample)
{
    if (sample.task)
        return Tasks::create(sample.record->code());
    return Reports::create(sample.record->code());
}

} // namespace RecordSamples
