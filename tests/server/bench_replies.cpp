// How long a module reply takes through the real server, and how often one misses its window: many pings
// in a row, each timed by the client and by the server's own CAN log. Not a test: run it by hand inside
// tests/isolate, alone and beside other load, to tell a stall of the machine from one of ours.

#include "SystemBench.h"

#include "records/CommandTask.h"
#include "records/ErrorReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace {

// The log's time stamp of the first line of the kind, in ms, or -1.
int stamp(const QStringList& lines, const char* direction)
{
    // Compiled once, on the first call. A line such as "  12 | o | ..." gives "12" and "o"; lines
    // of another shape are passed over.
    static const QRegularExpression line(QStringLiteral("^ *([0-9]+) \\| ([io]) \\|"));
    for (const QString& text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch() && match.captured(2) == QLatin1String(direction))
            return match.captured(1).toInt();
    }
    return -1;
}

// Nearest rank without interpolation. The values come by copy, so the sort leaves the caller's
// order alone. With 10 values a share of 0.5 picks index 5, and 1.0 gives index 10, which is held
// to 9, the largest.
double percentile(QVector<double> values, double share)
{
    // Every round may have missed; the index below would then be -1.
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, int(share * values.size())));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // A path already set in the environment wins over the one built in.
    if (qEnvironmentVariableIsEmpty("SERVERSIDE_BINARY"))
        qputenv("SERVERSIDE_BINARY", SERVERSIDE_BINARY_PATH);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;

    SystemBench bench;
    if (!bench.startSimulator() || !bench.startServer()) {
        std::fprintf(stderr, "The simulator or the server did not start\n");
        return 1;
    }
    QVector<double> roundTrips;
    QVector<double> serverSide;
    int missed = 0;
    QElapsedTimer clock;
    for (int round = 0; round < rounds; ++round) {
        // Cleared each round, so that the frames printed after a miss belong to that round alone.
        bench.sim().clear();
        clock.start();
        // Taken from the simulator's clock, because the frame times it is subtracted from below
        // come from there too.
        const double sent = bench.sim().elapsed();
        // The round serves as the task's identifier. The payload's length is given because its
        // first byte is zero and would otherwise end the string.
        const std::unique_ptr<Report> report =
            bench.answer(CommandTask(quint32(round), QByteArrayLiteral("hardResponse"), QByteArray("\x00\x01", 2), 0));
        const double roundTrip = clock.nsecsElapsed() / 1e6;
        if (report == nullptr) {
            std::printf("round %d: no report\n", round);
            ++missed;
            continue;
        }
        const QStringList log = report->records();
        // A miss is counted and printed but stays out of the timings. The recovery is waited out
        // before the next round, which could otherwise be refused because of it.
        if (const auto* error = reportIf<ErrorReport>(report)) {
            ++missed;
            const QList<SimFrame> frames = bench.sim().received();
            std::printf("round %d missed after %.1f ms: %s\n", round, roundTrip,
                        qPrintable(error->errorString().section(QLatin1Char('\n'), 0, 1)));
            for (const QString& line : log)
                std::printf("    server log %s\n", qPrintable(line));
            for (const SimFrame& frame : frames)
                std::printf("    hub got %s (%.1f ms after the client sent the task)\n", qPrintable(frame.toString()),
                            frame.time - sent);
            (void)bench.waitForRecoveryEnd();
            continue;
        }
        roundTrips.append(roundTrip);
        // Whole milliseconds: a command stamped 3 and a reply stamped 5 give 2. A round lacking
        // either stamp still counts in the round trips, so the two lists may differ in length.
        const int out = stamp(log, "o");
        const int in = stamp(log, "i");
        if (out >= 0 && in >= 0)
            serverSide.append(in - out);
    }
    std::printf("%d pings, %d missed\n", rounds, missed);
    std::printf("client round trip ms: median %.2f, 99%% %.2f, 99.9%% %.2f, most %.2f\n", percentile(roundTrips, 0.5),
                percentile(roundTrips, 0.99), percentile(roundTrips, 0.999), percentile(roundTrips, 1.0));
    std::printf("server log, command to reply, ms: median %.0f, 99%% %.0f, 99.9%% %.0f, most %.0f\n",
                percentile(serverSide, 0.5), percentile(serverSide, 0.99), percentile(serverSide, 0.999),
                percentile(serverSide, 1.0));
    const int over = int(std::count_if(serverSide.cbegin(), serverSide.cend(), [](double ms) { return ms >= 5; }));
    std::printf("replies of 5 ms or more in the server's log: %d\n", over);
    bench.server().stop();
    for (const QString& line : bench.server().unexpectedLines())
        std::printf("server: %s\n", qPrintable(line));
    // 1 is taken by a failed start, so a script can tell that from missed replies.
    return missed == 0 ? 0 : 2;
}
