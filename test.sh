#!/usr/bin/env bash
# Builds the server and runs every test.
source "$(dirname "$0")/scripts/prepare.sh"
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
