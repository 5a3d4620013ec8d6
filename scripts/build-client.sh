#!/usr/bin/env bash
# Builds what running needs and nothing more: the client and the demo host, with the tests, benchmarks
# and fuzz targets switched off and the test-only packages hidden from CMake, so that this build works
# on a machine that has only the run packages of scripts/install-deps.sh.
# Usage: scripts/build-client.sh BUILD_DIR
# Used by scripts/run.sh and by scripts/check-run-packages.sh, which proves the run package list.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: build-client.sh BUILD_DIR}

# Packages that only the tests and benchmarks use; the run build must never find them.
test_only=(GTest GMock benchmark)
hide=()
for p in "${test_only[@]}"; do hide+=("-DCMAKE_DISABLE_FIND_PACKAGE_$p=ON"); done

cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVAZ_TESTS=OFF -DVAZ_BENCH=OFF -DVAZ_FUZZ=OFF -DVAZ_CORE_ONLY=OFF "${hide[@]}" >/dev/null
cmake --build "$dir" --target vazavovu krn-host
