/*
 * Opens the task port before the beacon announces the instrument, then serves both from one event
 * loop.
 */
#include "hardware/Hardware.h"
#include "server/Info.h"
#include "server/Server.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    Server server(nullptr);
    Info info(Hardware::ServerSide::Property::Name, nullptr);
    return QCoreApplication::exec();
}
