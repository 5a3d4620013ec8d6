#!/usr/bin/env bash
# Runs the libFuzzer targets of the AddressSanitizer + UndefinedBehaviorSanitizer build, each for the
# same time, on its corpus (kept in build-asan/corpus/<target>, grown by every run) and its seeds:
#   scripts/fuzz.sh --minutes 10                 every target for 10 minutes, one after the other
#   scripts/fuzz.sh --seconds 30 fuzz_fields     one target for 30 seconds
# Builds build-asan first when it is missing (as scripts/test.sh configures it). Prints, for each
# target, how many inputs it ran and how many per second; exits non-zero on the first crash, with the
# end of its log (the input that crashed is saved next to the log).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-asan
seconds=30
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --minutes) seconds=$(( $2 * 60 )); shift 2 ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_COMPILER=clang++ -DVAZ_SANITIZE=address,undefined -DVAZ_FUZZ=ON >/dev/null
fi
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$top"/tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

for name in "${targets[@]}"; do
  fuzzer=$build/tests/$name
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  if [ -d "$top/tests/fuzz/seeds/$name" ]; then seeds=("$top/tests/fuzz/seeds/$name"); fi
  log=$build/$name.log
  if ! (cd "$build" && "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${seeds[@]}") >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz target $name failed (log: $log)"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  echo "-- $name: ${runs:-?} inputs in ${time:-?} s ($(( ${runs:-0} / (${time:-1} > 0 ? ${time:-1} : 1) )) a second)"
done
