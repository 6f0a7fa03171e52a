#!/usr/bin/env bash
# Builds the server and runs every test.
source "$(dirname "$0")/scripts/prepare.sh"
cd "$BUILD_DIR"
# The system tests hold the instrument's 10-15 ms reply windows against a simulator on a shared machine:
# they take turns, and a test that misses a window because the machine stalled is run again, up to three
# times in all. Under the sanitizers everything runs one at a time, and the whole measurements, which
# chain hundreds of such windows, are left out.
options=(--parallel 6)
[ "${SERVERSIDE_SANITIZE:-0}" = 1 ] && options=(--parallel 1 --label-exclude realtime)
ctest --output-on-failure --timeout 600 --repeat until-pass:3 "${options[@]}"
