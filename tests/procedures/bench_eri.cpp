// How long a default resistivity measurement takes against the simulator, beside the physical time that
// its settings and the workers' fixed pauses ask for, step by step. Not a test: scripts/bench.sh runs it.

#include "SystemBench.h"
#include "SimGround.h"

#include "hardware/Settings.h"
#include "records/EriReport.h"
#include "records/EriTask.h"
#include "records/ErrorReport.h"
#include "records/InitializeTask.h"
#include "records/RecordCode.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (qEnvironmentVariableIsEmpty("SERVERSIDE_BINARY"))
        qputenv("SERVERSIDE_BINARY", SERVERSIDE_BINARY_PATH);

    SystemBench bench;
    SimGround ground;
    if (!bench.startSimulator() || !bench.startServer()) {
        std::fprintf(stderr, "The simulator or the server did not start\n");
        return 1;
    }
    ground.attach(bench.sim());
    const std::unique_ptr<Report> initialized = bench.answer(InitializeTask(1, 0, false, {}));
    if (initialized == nullptr || initialized->code() != RecordCode::Initialize) {
        std::fprintf(stderr, "The initialisation failed\n");
        return 1;
    }

    using Electrodes = QPair<HubElectrode, HubElectrode>;
    const EriTask task(2, Electrodes(HubElectrode(0, 0), HubElectrode(0, 3)),
                       {{0, Electrodes(HubElectrode(0, 1), HubElectrode(0, 2))}}, false);
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<Report> report = bench.answer(task, 60000);
    const qint64 wall = clock.elapsed();
    const auto* eri = reportAs<EriReport>(report);
    if (eri == nullptr) {
        const auto* error = reportAs<ErrorReport>(report);
        std::fprintf(stderr, "%s\n", error != nullptr ? qPrintable(error->errorString()) : "No report");
        return 1;
    }

    // The defaults of a fresh server, at 50 samples per second, and the fixed pauses of the steps: what
    // the measurement needs however fast the bus and the server are.
    const Settings* settings = Settings::instance();
    const double period = 20.0;
    constexpr double StartPause = 5;
    constexpr double SwitchPause = 10;
    constexpr double SettlePause = 10;
    constexpr double TransmitterPause = 10;
    constexpr double StartTime = 40; // a test pulse
    constexpr double MinPause = 20;  // after a discharge
    const double pulse = settings->pulseDelay() + settings->pulseSamples() * period;
    const double pause = settings->pauseSamples() > 0
                             ? settings->pauseDelay() + settings->pauseSamples() * period + MinPause
                             : settings->pauseDelay();
    struct Step
    {
        const char* what;
        double ms;
    };
    const std::vector<Step> steps = {
        {"worker start", StartPause},
        {"receivers and switches reset, before and after (2 x 2 switch pauses)", 4 * SwitchPause},
        {"switches set: settle and apply", SettlePause + SwitchPause},
        {"transmitter to the test index", TransmitterPause},
        {"test pulses: 3 samples, 2 pulses, 2 pauses", 3 * period + 2 * StartTime + 2 * MinPause},
        {"transmitter to the measuring index", SettlePause},
        {"half-cycles", eri->cycles() * (pulse + pause)},
    };
    double physical = 0;
    for (const Step& step : steps) {
        std::printf("  %-72s %8.0f ms\n", step.what, step.ms);
        physical += step.ms;
    }
    std::printf("%d half-cycles of %g ms pulse and %g ms pause; physical time %g ms; the whole task took %lld ms "
                "(%.2f times)\n",
                eri->cycles(), pulse, pause, physical, static_cast<long long>(wall), wall / physical);
    return 0;
}
