#!/usr/bin/env bash
# Cross-builds the server and its tests for the instrument's board (32-bit ARM, armhf) in build-armhf/
# and runs the tests there under qemu-arm. Installs what it needs on Debian 12 (as root or with sudo).
# Extra arguments go to ctest.
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build-armhf"
sudo=
[ "$(id -u)" -ne 0 ] && sudo=sudo

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Debian 12's qemu 7.2 takes Qt's QProcess clone with a process file descriptor for a success and hands
# back garbage, so emulated tests could not start the server; the 10.x of bookworm-backports handles it.
update=false
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    $sudo dpkg --add-architecture armhf
    update=true
fi
if ! grep -rqs bookworm-backports /etc/apt/sources.list /etc/apt/sources.list.d/; then
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' 'Components: main' \
        'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' \
        | $sudo tee /etc/apt/sources.list.d/serverside-bookworm-backports.sources >/dev/null
    update=true
fi
# Never qtbase5-dev-tools:armhf: it would replace the host's moc, rcc and uic.
packages=(cmake ninja-build g++ g++-arm-linux-gnueabihf qtbase5-dev qttools5-dev-tools
          qtbase5-dev:armhf libqt5serialbus5-dev:armhf libqt5serialbus5-plugins:armhf)
missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
# A machine without qemu-arm counts as version 0, so that the backports' qemu is installed below.
qemu_major=0
if command -v qemu-arm >/dev/null; then
    qemu_major=$(qemu-arm --version | sed -n 's/^qemu-arm version \([0-9]*\).*/\1/p')
fi
[ "${qemu_major:-0}" -ge 10 ] || update=true
[ ${#missing[@]} -eq 0 ] || update=true
if [ "$update" = true ]; then
    $sudo apt-get update -qq
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
    if [ "${qemu_major:-0}" -lt 10 ]; then
        echo "Installing: qemu-user from bookworm-backports"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user
    fi
fi

# An emulated test starts the emulated server and simulator, so the kernel must hand ARM programs to qemu.
binfmt=/proc/sys/fs/binfmt_misc
[ -e "$binfmt/register" ] || $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
if [ ! -e "$binfmt/qemu-arm" ]; then
    printf '%s' ':qemu-arm:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-arm:' \
        | $sudo tee "$binfmt/register" >/dev/null
fi

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/armhf.cmake" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# Which platform the run tested: the sizes that differ from the host's.
sizes="$top/tests/support/sizes.cpp"
g++ -o "$build/sizes-host" "$sizes"
arm-linux-gnueabihf-g++ -o "$build/sizes-armhf" "$sizes"
echo "host:  $("$build/sizes-host")"
echo "armhf: $(qemu-arm "$build/sizes-armhf")"

# Every test runs in a PID namespace of its own (the toolchain's emulator line): a child started by a
# test can never signal a process outside it. The reply-window tests are left out: emulated, the server
# cannot keep the instrument's 10-15 ms reply windows.
cd "$build"
ctest --output-on-failure --timeout 600 --parallel 4 --label-exclude 'realtime|replywindow' "$@"
