#!/usr/bin/env bash
# Builds the server and runs the benchmarks: the sample intake at 500 samples per second (ACQUISITIONS
# seconds of samples, default 10) and a default resistivity measurement against its physical time.
# Usage: scripts/bench.sh [ACQUISITIONS]
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
source "$(dirname "$0")/prepare.sh"
export SERVERSIDE_BINARY="$BUILD_DIR/serverside"
isolate=()
# In private namespaces where it may, so that the simulator's fixed hub port cannot meet a parallel test's.
unshare -n -m true 2>/dev/null && isolate=("$BUILD_DIR/tests/isolate")
# A bench's standard error holds the virtual bus's chatter; it is shown only when the bench fails.
bench() {
    local log="$BUILD_DIR/$(basename "$1").log" status=0
    "${isolate[@]}" "$@" 2>"$log" || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$log" >&2
        echo "bench.sh: $(basename "$1") failed (exit $status)" >&2
        exit "$status"
    fi
}
echo "== sample intake"
bench "$BUILD_DIR/tests/hardware/bench_intake" "${1:-10}"
echo "== resistivity measurement"
bench "$BUILD_DIR/tests/procedures/bench_eri"
