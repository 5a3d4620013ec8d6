#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test headless:
#   1. the normal build (gcc) with all unit, window and integration tests;
#   2. an AddressSanitizer + UndefinedBehaviorSanitizer build (clang) of the same tests, and each
#      libFuzzer target for a short run;
#   3. a ThreadSanitizer build of the core alone, for the threaded link code.
# Exits non-zero on the first failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" test

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
fuzz_seconds=${VAZ_FUZZ_SECONDS:-30}

step() { printf '\n==== %s\n' "$*"; }

step "normal build"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$jobs"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"

step "AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$top/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_COMPILER=clang++ -DVAZ_SANITIZE=address,undefined -DVAZ_FUZZ=ON >/dev/null
cmake --build "$top/build-asan" -j "$jobs"
ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs"

step "fuzz targets, ${fuzz_seconds}s each"
"$top/scripts/fuzz.sh" --seconds "$fuzz_seconds"

step "ThreadSanitizer build of the core"
unset ASAN_OPTIONS LSAN_OPTIONS
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S "$top" -B "$top/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_COMPILER=clang++ -DVAZ_SANITIZE=thread -DVAZ_CORE_ONLY=ON >/dev/null
cmake --build "$top/build-tsan" -j "$jobs"
ctest --test-dir "$top/build-tsan" --output-on-failure -j "$jobs"

step "all test runs passed"
