// Sample intake at the highest rate: the twelve receivers at 500 samples per second, collected
// by a worker through the main thread, as the dispatcher routes them, over the virtual bus from the
// module simulator. Prints the frames the simulator sent, those that reached the main thread and those
// the worker took, and the CPU time of the main thread and the worker per second of samples.
// Not a test: scripts/bench.sh runs it. Usage: bench_intake [ACQUISITIONS]

#include "ProbeThread.h"
#include "SystemBench.h"

#include "hardware/Assistant.h"
#include "hardware/Hardware.h"
#include "hardware/ReceiversData.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

namespace {

constexpr quint16 Samples = 500; // the most one start asks for: one second at 500 per second
constexpr double Period = 2.0;   // ms

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int acquisitions = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 10;

    SystemBench bench;
    ModuleSim& sim = bench.sim();
    BusHarness& harness = bench.harness();
    if (!bench.startSimulator() || !bench.connectHarness()) {
        std::fprintf(stderr, "The simulator did not start\n");
        return 1;
    }
    const QSet<quint8> receivers = Assistant::receiversHardwareIdentifiers();
    for (const quint8 receiver : receivers)
        sim.receiver(receiver).setSamples({1, -1, 0x7fffff, -0x800000});

    long long taken = 0;
    int complete = 0;
    double workerCpu = 0.0;
    double collecting = 0.0;
    ProbeThread probe([&](ProbeThread& p) {
        bool changed = false;
        for (const quint8 receiver : receivers) {
            if (!p.rxRate500(receiver, changed))
                return false;
        }
        if (!p.rxSet(receivers, true))
            return false;
        const double cpuStart = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < acquisitions; ++i) {
            ReceiversData data(receivers, Samples);
            const bool full = p.rxStart(Samples) && p.rxGet(data, quint16(Samples * Period * 2), false);
            complete += full ? 1 : 0;
            for (const quint8 receiver : receivers)
                taken += data.receiverData(receiver).size();
        }
        collecting = double(clock.nsecsElapsed()) / 1.0e6;
        workerCpu = threadCpuMs() - cpuStart;
        return true;
    });

    sim.clear();
    harness.clear();
    const double mainCpuStart = threadCpuMs();
    const bool ran = harness.run(&probe, 20000 + acquisitions * 3000);
    const double mainCpu = threadCpuMs() - mainCpuStart;
    if (!ran || !probe.result()) {
        std::fprintf(stderr, "The worker failed: %s\n", qPrintable(probe.error()));
        return 1;
    }

    long long sent = 0;
    for (const SimAcquisition& acquisition : sim.acquisitions()) {
        for (const QList<double>& times : acquisition.sent)
            sent += times.size();
    }
    long long arrived = 0;
    for (const BusHarness::Arrival& arrival : harness.arrivals()) {
        const QByteArray payload = arrival.frame.payload();
        if (!payload.isEmpty() && quint8(payload.at(0)) == Hardware::Receiver::Message::RSample)
            ++arrived;
    }
    const double seconds = acquisitions * Samples * Period / 1000.0;
    std::printf("%d receivers at 500 samples per second, %d acquisitions of %u samples (%.1f s of samples, "
                "%.1f s collecting)\n",
                int(receivers.size()), acquisitions, unsigned(Samples), seconds, collecting / 1000.0);
    std::printf("frames: %lld sent, %lld reached the main thread, %lld taken by the worker, %lld lost; "
                "%d of %d acquisitions complete\n",
                sent, arrived, taken, sent - taken, complete, acquisitions);
    std::printf("CPU per second of samples: main thread %.1f ms, worker %.1f ms, together %.1f ms (%.2f %%)\n",
                mainCpu / seconds, workerCpu / seconds, (mainCpu + workerCpu) / seconds,
                (mainCpu + workerCpu) / seconds / 10.0);
    return taken == sent ? 0 : 1;
}
