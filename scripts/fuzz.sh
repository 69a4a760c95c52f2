#!/usr/bin/env bash
# Runs every libFuzzer harness of a KORVANE_FUZZ build for SECONDS each, all at once, from the
# committed seeds in fuzz/corpus/<name>/. New inputs the fuzzers find go to build/fuzz-work/<name>/
# (never into the tree); a crash, leak, hang or blow-up is written there as crash-*/leak-*/timeout-*/
# oom-* and fails the run.
#
#   scripts/fuzz.sh [SECONDS] [BUILD_DIR]      e.g. scripts/fuzz.sh 3600 for an hour each
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-45}
build=${2:-build/clang}
work=build/fuzz-work
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
names=()
for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    name=$(basename "$exe")
    seeds=fuzz/corpus/${name#fuzz_}
    mkdir -p "$work/$name"
    # -timeout: one input may take at most 10 s; -rss_limit_mb: a small file must not reach 2 GB.
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$work/$name/" "$work/$name" "$seeds" >"$work/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done
if [ ${#pids[@]} -eq 0 ]; then
    echo "No fuzzers in $build/fuzz: configure with -DKORVANE_FUZZ=ON and Clang" >&2
    exit 1
fi
status=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/${names[$i]}.log" || true)"
    else
        echo "${names[$i]} FAILED: see $work/${names[$i]}.log" >&2
        tail -n 40 "$work/${names[$i]}.log" >&2
        status=1
    fi
done
exit $status
