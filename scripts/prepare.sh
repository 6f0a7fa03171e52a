# Sourced by run.sh, test.sh and scripts/bench.sh, soak.sh, fuzz.sh, vm.sh: installs what the build needs when
# it is missing, then builds out of tree.
# BUILD_DIR selects the build folder; SERVERSIDE_SANITIZE=1 builds with ASan and UBSan. A script with other
# needs sets PREPARE_PACKAGES (more packages) and PREPARE_INSTALL_ONLY=1 (no build here).
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"

# A tree built already is taken as it stands: nothing is installed, configured or built. The test of run.sh
# runs the script on the very tree that its test run comes from.
if [ -n "${SERVERSIDE_PREBUILT:-}" ]; then
    BUILD_DIR=$SERVERSIDE_PREBUILT
    return 0
fi

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(cmake ninja-build g++ qtbase5-dev libqt5serialbus5-dev libqt5serialbus5-plugins qttools5-dev-tools)
read -r -a more <<<"${PREPARE_PACKAGES:-}"
packages+=("${more[@]}")
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${PREPARE_INSTALL_ONLY:-0}" = 1 ] && return 0

sanitize=OFF
[ "${SERVERSIDE_SANITIZE:-0}" = 1 ] && sanitize=ON
if [ -z "${BUILD_DIR:-}" ]; then
    BUILD_DIR="$top/build"
    [ "$sanitize" = ON ] && BUILD_DIR="$top/build-sanitize"
fi

# The sanitizer build is a Debug build, so that Qt's assertions run too, and links each layer as a shared
# library with no undefined symbols, so that a call across the layer wall fails to link; the other is built
# as for the instrument.
build_type=RelWithDebInfo
[ "$sanitize" = ON ] && build_type=Debug
cmake -S "$top" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DSERVERSIDE_SANITIZE="$sanitize" \
    -DSERVERSIDE_SHARED_LAYERS="$sanitize" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
