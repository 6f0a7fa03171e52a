// How long a default resistivity measurement takes against the simulator, beside the time its pulses and
// pauses need by the settings. Not a test: run it by hand, best inside tests/isolate.

#include "SystemBench.h"
#include "SimGround.h"

#include "hardware/Settings.h"
#include "records/EriReport.h"
#include "records/EriTask.h"
#include "records/ErrorReport.h"
#include "records/InitializeTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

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
    if (initialized == nullptr || initialized->code() != 7) {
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

    // The defaults of a fresh server, at 50 samples per second.
    const Settings* settings = Settings::instance();
    const double period = 20.0;
    const double pulse = settings->pulseDelay() + settings->pulseSamples() * period;
    const double pause = settings->pauseDelay() + settings->pauseSamples() * period;
    const double nominal = eri->cycles() * (pulse + pause);
    std::printf("%d half-cycles of %g ms pulse and %g ms pause: %g ms; the whole task took %lld ms (%.2f times)\n",
                eri->cycles(), pulse, pause, nominal, static_cast<long long>(wall), wall / nominal);
    return 0;
}
