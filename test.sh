#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds (RelWithDebInfo, asserts on, warnings as
# errors) and runs every test with GCC, then builds with Clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (float-cast-overflow included) and runs the suite once more, and each
# fuzzer briefly (fuzz/README.md). Leaks are reported; only the GL driver's own are suppressed
# (scripts/lsan_gl.supp).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
korvane_install_deps
jobs=$(nproc)
export SDL_AUDIODRIVER=dummy

scripts/check_format.sh

# Line tables are enough for the sanitizers' and a debugger's stack traces, and build faster than
# full debug information.
debug_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1")
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON "${debug_flags[@]}"
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600

# The sanitizer pass is Clang's: AddressSanitizer with leaks, UndefinedBehaviorSanitizer with
# float-cast-overflow (which GCC lacks), and the fuzzers' coverage, in one build. The twenty won-level
# drives run in the plain build only (they repeat Level1's paths, which run here).
cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_COMPILER=clang -DKORVANE_FUZZ=ON -DKORVANE_BENCH=OFF -DKORVANE_WERROR=ON "${debug_flags[@]}"
cmake --build build/clang -j "$jobs"
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan_gl.supp:print_suppressions=0
# The GL driver stays loaded for the whole run: Mesa unloads it at exit otherwise, and its own
# allocations would be reported from a module that can no longer be named (or suppressed).
dri=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)
gl_preload=()
[ -n "$dri" ] && gl_preload=(LD_PRELOAD="$dri")
env "${gl_preload[@]}" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/clang --output-on-failure -j "$jobs" --timeout 1200 -LE 'no_asan|levels'
scripts/fuzz.sh 45 build/clang
echo "All tests passed (plain with GCC, sanitized with Clang) and the fuzzers found nothing."
