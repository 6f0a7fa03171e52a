#!/usr/bin/env bash
# Builds the server and runs the soak: TASKS random tasks (default 10000) against the real server on the
# simulated instrument, with faults injected; prints its summary and fails on any violation.
# Usage: scripts/soak.sh [TASKS] [SEED]
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
source "$(dirname "$0")/prepare.sh"
export SERVERSIDE_BINARY="$BUILD_DIR/serverside"
soak=("$BUILD_DIR/tests/server/soak" "${1:-10000}" ${2:+"$2"})
# In private namespaces where it may, so that the fixed ports cannot meet a parallel test's.
if unshare -n -m true 2>/dev/null; then
    exec "$BUILD_DIR/tests/isolate" "${soak[@]}"
fi
exec "${soak[@]}"
