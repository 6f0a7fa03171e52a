#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) in build-fuzz/ and runs each in turn for the
# given seconds, from its committed corpus in fuzz/corpus/. New inputs the fuzzer finds go to
# build-fuzz/corpus/, a crash to build-fuzz/artifacts/ and ends the run with failure: copy the crash input
# into the target's corpus folder, so that it stays a regression input, and fix the cause.
# Usage: scripts/fuzz.sh [SECONDS-PER-TARGET] [TARGET...]   (default 60 s, every target)
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_task_bodies fuzz_server_receive fuzz_can_frames fuzz_samples fuzz_module_frames)

# The longest input worth trying per target: a few tasks' records, a few hundred frames, a batch of
# operations or events (whose waits cost milliseconds each).
declare -A max_len=(
    [fuzz_task_bodies]=8192
    [fuzz_server_receive]=16384
    [fuzz_can_frames]=4096
    [fuzz_samples]=4096
    [fuzz_module_frames]=2048
)

# llvm-14 brings the symbolizer, without which a crash is reported as bare addresses.
PREPARE_PACKAGES="clang libclang-rt-14-dev llvm-14" PREPARE_INSTALL_ONLY=1 source "$top/scripts/prepare.sh"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer UBSAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer

build="$top/build-fuzz"
CXX=clang++ cmake -S "$top/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice -n 10 cmake --build "$build" --parallel "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target "${targets[@]}"

# The fuzzers are CPU-heavy and the machine may be shared: one at a time, at low priority.
mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    echo "== $target, ${seconds} s"
    status=0
    nice -n 15 "$build/$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        "$build/corpus/$target" "$top/fuzz/corpus/$target" >"$build/$target.log" 2>&1 || status=$?
    grep -v -e '^#[0-9]' -e 'Uses: ' -e '^INFO' -e 'NEW_FUNC' -e 'dictionary' "$build/$target.log" || true
    if [ "$status" -ne 0 ]; then
        echo "$target failed (exit $status): see $build/$target.log and $build/artifacts/" >&2
        exit 1
    fi
done
