#!/usr/bin/env bash
# Builds the server and runs every test.
source "$(dirname "$0")/scripts/prepare.sh"
cd "$BUILD_DIR"
# Every test runs once: a test that fails has found something, a missed reply window included. The
# system tests take turns in two lanes (tests/CMakeLists.txt). Under the sanitizers everything runs one
# at a time, and the whole measurements, which chain hundreds of reply windows, are left out.
options=(--parallel 8)
[ "${SERVERSIDE_SANITIZE:-0}" = 1 ] && options=(--parallel 1 --label-exclude realtime)
ctest --output-on-failure --timeout 600 "${options[@]}"
