// Runs a test in private network and mount namespaces: its own loopback, so that the fixed ports of the
// server, the beacon and the virtual CAN hub cannot collide with parallel tests, and a temporary file
// system over /mnt with the data card's folder mounted inside it, so that no test touches the host's card.
// On the socketcan bench (SERVERSIDE_TEST_CAN=socketcan) the namespace gets a vcan "can0" of its own too.
#include "LinkFlags.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(const char* what)
{
    std::fprintf(stderr, "isolate: %s: %s\n", what, std::strerror(errno));
    return false;
}

bool loopbackUp()
{
    return setLinkUp("lo", true) || fail("bring up lo");
}

bool privateCard()
{
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fail("make / private");
    if (::mount("tmpfs", "/mnt", "tmpfs", 0, "size=16m") != 0)
        return fail("mount /mnt");
    if (::mkdir("/mnt/mmcblk0p1", 0755) != 0)
        return fail("mkdir /mnt/mmcblk0p1");
    if (::mount("tmpfs", "/mnt/mmcblk0p1", "tmpfs", MS_RDONLY, "size=8m") != 0)
        return fail("mount /mnt/mmcblk0p1");
    return true;
}

bool privateCanInterface()
{
    const char* bench = std::getenv("SERVERSIDE_TEST_CAN");
    if (bench == nullptr || std::strcmp(bench, "socketcan") != 0)
        return true;
    if (std::system("ip link add dev can0 type vcan") != 0) {
        std::fprintf(stderr, "isolate: cannot create the vcan interface can0\n");
        return false;
    }
    return setLinkUp("can0", true) || fail("bring up can0");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: isolate PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        fail("unshare");
        return 2;
    }
    if (!loopbackUp() || !privateCard() || !privateCanInterface())
        return 2;
    ::execvp(argv[1], argv + 1);
    fail("exec");
    return 2;
}
