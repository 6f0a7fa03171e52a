#!/usr/bin/env bash
# Builds the server and starts it in the foreground. Where the machine has no CAN interface "can0", the
# instrument's modules are played by the module simulator on Qt's virtual CAN bus instead.
source "$(dirname "$0")/scripts/prepare.sh"

if [ -e /sys/class/net/can0 ]; then
    exec "$BUILD_DIR/serverside"
fi

echo "run.sh: no can0 here; the module simulator plays the instrument on the virtual CAN bus" >&2
"$BUILD_DIR/tools/modulesim/modulesim" &
simulator=$!
trap 'kill "$simulator" 2>/dev/null' EXIT INT TERM
# The simulator must own the virtual bus before the server opens its device.
for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/35468) 2>/dev/null && break
    sleep 0.1
done
SERVERSIDE_CAN_PLUGIN=virtualcan SERVERSIDE_CAN_INTERFACE=can0 "$BUILD_DIR/serverside"
