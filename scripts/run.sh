#!/usr/bin/env bash
# Installs what is missing, builds the client and the demo host, starts the demo host on loopback
# and the client connected to it. The client runs from its own directory, so that the default logo
# and the profile beside the program are found.
#
# VAZ_DEMO_PORT chooses the demo host's port (default 6000). Arguments are passed to the client
# instead of the default "ATUALIZA", which makes it connect at once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" run
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target vazavovu krn-host

port=${VAZ_DEMO_PORT:-6000}
bindir="$top/build/src"

# The client never invents settings: the profile pointing at the demo host is written here, and
# only when there is none, so a user's own settings are never overwritten.
profile="$bindir/vazavovu.ini"
if [ ! -e "$profile" ]; then
  printf '[Parametros]\r\nHost=127.0.0.1\r\nPorta=%s\r\nIdentificacao=K.R.N. (demonstração)\r\nCopia=1\r\nTeclaEsc=1\r\nTeclaMais=1\r\n' \
    "$port" | iconv -f UTF-8 -t CP1252 >"$profile"
fi

log=$(mktemp)
"$top/build/host/krn-host" --port "$port" >"$log" 2>&1 &
host_pid=$!
trap 'kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 100); do
  grep -q "listening" "$log" && break
  if ! kill -0 "$host_pid" 2>/dev/null; then cat "$log"; exit 1; fi
  sleep 0.1
done
echo "demo host: $(grep listening "$log")"

cd "$bindir"
if [ $# -eq 0 ]; then set -- ATUALIZA; fi
./vazavovu "$@"
