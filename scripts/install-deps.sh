#!/usr/bin/env bash
# Installs the Debian 12 packages the client, its tests and the demo host need, when any is missing.
# Usage: scripts/install-deps.sh [--list] [run|test|bench]
#   --list  prints the packages of that list, one a line, and installs nothing
# The run list is what building and running the client and the demo host need (proved by
# scripts/check-run-packages.sh); the test list adds what only the tests and benchmarks use; bench adds
# what running the window benchmarks needs besides (an X server, and xterm to compare start-up with).
set -euo pipefail
list_only=0
if [ "${1:-}" = "--list" ]; then list_only=1; shift; fi

# ca-certificates: the system trust store that a TLS connection checks the host's certificate against.
run_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev zlib1g-dev libcups2-dev libgnutls28-dev fonts-liberation
          libgl-dev libzint-dev libsodium-dev libxlsxwriter-dev ca-certificates)
test_pkgs=(clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev libbenchmark-dev cups
           cups-bsd poppler-utils unzip unrtf)
bench_pkgs=(xvfb xterm)

want=("${run_pkgs[@]}")
case "${1:-run}" in
  test) want+=("${test_pkgs[@]}") ;;
  bench) want+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
esac

if [ $list_only = 1 ]; then printf '%s\n' "${want[@]}"; exit 0; fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
