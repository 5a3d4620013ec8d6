#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it from its own directory,
# so that the default logo and the profile beside the program are found.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" run
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target vazavovu
bindir="$top/build/src"
cd "$bindir"
exec ./vazavovu "$@"
