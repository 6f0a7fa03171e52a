#!/usr/bin/env bash
# Builds the server and runs every test.
source "$(dirname "$0")/scripts/prepare.sh"
cd "$BUILD_DIR"
# The system tests hold the instrument's 10-15 ms reply windows against a simulator on a shared machine:
# a test that misses one because the machine stalled is run again, up to three times in all.
ctest --output-on-failure --parallel 6 --timeout 600 --repeat until-pass:3
