// The module simulator as a program: owns the virtual CAN hub, or opens a CAN device of a Qt plug-in, and
// plays the instrument's modules until it is killed, so that the server can be run by hand against it.
#include "ModuleSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Must exist before parser.process(), which reads its arguments, and before exec(), which runs
    // its event loop.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modulesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the instrument's modules on the virtual CAN bus (127.0.0.1:35468, bus can0).\n"
        "Start it first, then the server with SERVERSIDE_CAN_PLUGIN=virtualcan SERVERSIDE_CAN_INTERFACE=can0.\n"
        "With --plugin it plays them on that Qt CAN plug-in's interface instead, such as socketcan on can0,\n"
        "where the server finds them without those variables."));
    parser.addHelpOption();
    // The default "1" goes through the same toInt() and range check below as a typed value, so
    // leaving the option out needs no special case.
    const QCommandLineOption hubs({QStringLiteral("n"), QStringLiteral("hubs")},
                                  QStringLiteral("Number of hubs whose modules answer (default 1)."),
                                  QStringLiteral("count"), QStringLiteral("1"));
    const QCommandLineOption verbose({QStringLiteral("v"), QStringLiteral("verbose")},
                                     QStringLiteral("Print every frame in and out."));
    const QCommandLineOption plugin({QStringLiteral("p"), QStringLiteral("plugin")},
                                    QStringLiteral("Qt CAN bus plug-in to play on instead of the virtual hub."),
                                    QStringLiteral("name"));
    // Read only when --plugin is given; on its own it has no effect, and the virtual hub is
    // started as usual.
    const QCommandLineOption interface({QStringLiteral("i"), QStringLiteral("interface")},
                                       QStringLiteral("Interface of the plug-in (default can0)."),
                                       QStringLiteral("name"), QStringLiteral("can0"));
    parser.addOption(hubs);
    parser.addOption(plugin);
    parser.addOption(interface);
    parser.addOption(verbose);
    // Ends the process itself for --help or an unknown option, so the code below sees only
    // well-formed options.
    parser.process(application);

    bool ok = false;
    const int count = parser.value(hubs).toInt(&ok);
    // Text that is not a number clears ok, and 0 or 11 fails the range. Status 2 marks a bad
    // argument, while 1 below marks a bus that could not be opened.
    if (!ok || count < 1 || count > 10) {
        std::fprintf(stderr, "modulesim: the hub count must be 1 to 10\n");
        return 2;
    }

    // Lives on main's stack, so it stays alive while exec() runs and is destroyed before the
    // application object, which was declared first.
    ModuleSim sim(count);
    sim.setVerbose(parser.isSet(verbose));
    // Chooses between the two buses: openDevice() or start() is called, never both, and either
    // must succeed before the event loop is entered.
    if (parser.isSet(plugin)) {
        if (!sim.openDevice(parser.value(plugin), parser.value(interface)))
            return 1;
        std::printf("modulesim: %d hub(s) on %s %s\n", count, qPrintable(parser.value(plugin)),
                    qPrintable(parser.value(interface)));
    } else {
        if (!sim.start()) {
            std::fprintf(stderr, "modulesim: cannot listen on 127.0.0.1:35468 (another hub runs?)\n");
            return 1;
        }
        std::printf("modulesim: %d hub(s) on 127.0.0.1:35468\n", count);
    }
    // Output to a pipe or file is normally block-buffered and exec() does not return while the
    // simulator runs, so without the flush a script waiting for the line above might not see it.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
