#!/usr/bin/env bash
# Installs what is missing, builds the client and the demo host (nothing else: see build-client.sh),
# starts the demo host on loopback and the client connected to it. The client runs from its own
# directory, so that the default logo and the profile beside the program are found.
#
# The demo host stays up for as long as a client started from this build runs: a client that
# replaces itself with a new version (the program update) restarts and finds its host still there.
#
# VAZ_DEMO_PORT chooses the demo host's port (default 6000). Arguments are passed to the client
# instead of the default "ATUALIZA", which makes it connect at once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-run"
"$top/scripts/install-deps.sh" run
"$top/scripts/build-client.sh" "$build"

port=${VAZ_DEMO_PORT:-6000}
bindir="$build/src"
client="$bindir/vazavovu"

# The client never invents settings: the profile pointing at the demo host is written here, and
# only when there is none, so a user's own settings are never overwritten.
profile="$bindir/vazavovu.ini"
if [ ! -e "$profile" ]; then
  printf '[Parametros]\r\nHost=127.0.0.1\r\nPorta=%s\r\nIdentificacao=K.R.N. (demonstração)\r\nCopia=1\r\nTeclaEsc=1\r\nTeclaMais=1\r\n' \
    "$port" | iconv -f UTF-8 -t CP1252 >"$profile"
fi

log=$(mktemp)
"$build/host/krn-host" --port "$port" >"$log" 2>&1 &
host_pid=$!
trap 'kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 100); do
  grep -q "listening" "$log" && break
  if ! kill -0 "$host_pid" 2>/dev/null; then cat "$log"; exit 1; fi
  sleep 0.1
done
echo "demo host: $(grep listening "$log")"

client_pids() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2>/dev/null)" = "$client" ] && { exe=${exe#/proc/}; echo "${exe%/exe}"; }
  done
  return 0
}
# Stopped from outside (Ctrl+C, timeout, a closed terminal): the clients of this build go with the
# host, and the EXIT trap above stops the host.
trap 'kill $(client_pids) 2>/dev/null || true; exit 143' INT TERM HUP

cd "$bindir"
if [ $# -eq 0 ]; then set -- ATUALIZA; fi
# In the background and waited for, so that a signal to this script is handled at once.
status=0
./vazavovu "$@" &
wait $! || status=$?
# The host stays while some process runs this build's client (an updated client is a new process of
# the same program file, started by the old one before it ends).
while [ -n "$(client_pids)" ]; do sleep 0.5; done
exit "$status"
