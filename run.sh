#!/usr/bin/env bash
# Builds the server and starts it in the foreground. Where the machine has no CAN interface "can0", the
# instrument's modules are played by the module simulator on Qt's virtual CAN bus instead.
source "$(dirname "$0")/scripts/prepare.sh"

if [ -e /sys/class/net/can0 ]; then
    exec "$BUILD_DIR/serverside"
fi

echo "run.sh: no can0 here; the module simulator plays the instrument on the virtual CAN bus" >&2
# Both programs run in the background, so that a signal to this script alone (a plain kill, a service
# manager, a time-out) is taken at once, not after the server has ended. However the script ends, it ends
# both, waits for them and exits with the server's status.
simulator= server= ending=
stop() { kill -TERM $simulator $server 2>/dev/null || true; }
# A child started just before the signal may not have its pid stored yet: the flag keeps the script from
# starting more, and the stop after the wait below catches that child.
trap 'ending=1; stop' TERM INT HUP
trap stop EXIT

"$BUILD_DIR/tools/modulesim/modulesim" &
simulator=$!
# The simulator must own the virtual bus before the server opens its device.
for _ in $(seq 50); do
    [ -z "$ending" ] && kill -0 "$simulator" 2>/dev/null || break
    (exec 3<>/dev/tcp/127.0.0.1/35468) 2>/dev/null && break
    sleep 0.1
done
if [ -z "$ending" ] && kill -0 "$simulator" 2>/dev/null; then
    SERVERSIDE_CAN_PLUGIN=virtualcan SERVERSIDE_CAN_INTERFACE=can0 "$BUILD_DIR/serverside" &
    server=$!
    wait -n "$simulator" "$server" || true
fi
stop
# Both are told to end; a further signal must not cut short the waits that fetch their statuses.
trap '' TERM INT HUP
trap - EXIT
simulatorStatus=0
wait "$simulator" || simulatorStatus=$?
if [ -z "$server" ]; then
    [ -n "$ending" ] || echo "run.sh: the module simulator ended before the server started" >&2
    exit "$simulatorStatus"
fi
status=0
wait "$server" || status=$?
exit "$status"
