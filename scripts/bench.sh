#!/usr/bin/env bash
# Builds the server and runs the benchmarks: the sample intake at 500 samples per second (ACQUISITIONS
# seconds of samples, default 10) and a default resistivity measurement against its physical time.
# Usage: scripts/bench.sh [ACQUISITIONS]
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
export SERVERSIDE_BINARY="$BUILD_DIR/serverside"
isolate=()
# In private namespaces where it may, so that the simulator's fixed hub port cannot meet a parallel test's.
unshare -n -m true 2>/dev/null && isolate=("$BUILD_DIR/tests/isolate")
echo "== sample intake"
"${isolate[@]}" "$BUILD_DIR/tests/hardware/bench_intake" "${1:-10}" 2>/dev/null
echo "== resistivity measurement"
"${isolate[@]}" "$BUILD_DIR/tests/procedures/bench_eri" 2>/dev/null
