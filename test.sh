#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds (RelWithDebInfo, asserts on, warnings as
# errors) and runs every test, then builds and runs the whole suite once more under AddressSanitizer
# and UndefinedBehaviorSanitizer (GCC), and once more with Clang's sanitizers (float-cast-overflow,
# which GCC lacks), whose build also runs each fuzzer briefly (fuzz/README.md). Leaks are reported;
# only the GL driver's own are suppressed (scripts/lsan_gl.supp).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
korvane_install_deps
jobs=$(nproc)
export SDL_AUDIODRIVER=dummy

scripts/check_format.sh

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=ON -DKORVANE_WERROR=ON -DKORVANE_BENCH=OFF
cmake --build build/asan -j "$jobs"
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan_gl.supp:print_suppressions=0
# The GL driver stays loaded for the whole run: Mesa unloads it at exit otherwise, and its own
# allocations would be reported from a module that can no longer be named (or suppressed).
dri=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)
gl_preload=()
[ -n "$dri" ] && gl_preload=(LD_PRELOAD="$dri")
# The twenty won-level drives run in the plain build only (they repeat Level1's paths, which run here).
env "${gl_preload[@]}" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 1200 -LE 'no_asan|levels'

# Clang adds float-cast-overflow to the sanitizers: the unit tests and the fuzzers cover the readers
# where it matters; the end-to-end drives have run under the GCC sanitizers already.
cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_COMPILER=clang -DKORVANE_FUZZ=ON -DKORVANE_BENCH=OFF
cmake --build build/clang -j "$jobs"
env "${gl_preload[@]}" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/clang --output-on-failure -j "$jobs" --timeout 1200 -LE 'no_asan|e2e'
scripts/fuzz.sh 45 build/clang
echo "All tests passed (plain, sanitized with GCC and Clang) and the fuzzers found nothing."
