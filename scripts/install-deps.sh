#!/usr/bin/env bash
# Installs the Debian 12 packages the client, its tests and the demo host need, when any is missing.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail

run_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev zlib1g-dev libcups2-dev fonts-liberation
          libgl-dev)
test_pkgs=(clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev libbenchmark-dev cups
           cups-bsd)

want=("${run_pkgs[@]}")
if [ "${1:-run}" = "test" ]; then want+=("${test_pkgs[@]}"); fi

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
