#!/usr/bin/env bash
# Proves the run package list of scripts/install-deps.sh: builds the client and the demo host as
# scripts/run.sh does (tests and benchmarks off, test-only packages hidden), then checks that every
# header, library and CMake file that build used belongs to a package that the run list installs
# (the list itself or what its packages depend on). Fails on a machine where every package is
# installed, which is the point: a run dependency that only the test list brings in is found here
# and not by a newcomer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-runcheck"
"$top/scripts/install-deps.sh" run
"$top/scripts/build-client.sh" "$dir"

# Everything the run list brings onto a machine.
mapfile -t run_pkgs < <("$top/scripts/install-deps.sh" --list run)
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
            --no-breaks --no-replaces --no-enhances "${run_pkgs[@]}" 2>/dev/null |
          sed -n 's/^ *\(Pre\)\{0,1\}Depends: *//p; s/^\([^ <][^ ]*\)$/\1/p' | tr -d '<>' |
          sed 's/:.*//' | sort -u)

# The files the build used: headers from the compiler's dependency records, the libraries on the two
# programs' link lines, and the shared libraries they load. (Not the cache: CMake notes there what it
# happened to find, used or not.)
files=$( {
    ninja -C "$dir" -t deps | sed -n 's/^ *\(\/usr\/[^ ]*\)$/\1/p'
    ninja -C "$dir" -t commands vazavovu krn-host | grep -E ' -o (src/vazavovu|host/krn-host) ' |
      grep -o '/usr/[^ ]*\.\(so\|a\)[^ ]*' || true
    for exe in "$dir/src/vazavovu" "$dir/host/krn-host"; do
      ldd "$exe" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p'
    done
  } | sort -u)

# Owners from dpkg's file lists in one pass (dpkg -S per file takes minutes for Qt's headers). A file
# is looked up as named and as resolved, with and without the /usr prefix (merged /usr).
owners=$(while read -r f; do
           [ -e "$f" ] || continue
           r=$(readlink -f "$f")
           printf '%s\t%s\n' "$f" "$f" "$r" "$f" "${f#/usr}" "$f" "${r#/usr}" "$f"
         done <<<"$files" |
         awk -F'\t' 'NR==FNR { want[$1] = want[$1] ? want[$1] "\n" $2 : $2; next }
                     ($0 in want) { pkg = FILENAME; sub(/.*\//, "", pkg); sub(/\.list$/, "", pkg); sub(/:.*/, "", pkg)
                                    n = split(want[$0], origs, "\n"); for (i = 1; i <= n; i++) print origs[i] "\t" pkg }' \
             - /var/lib/dpkg/info/*.list | sort -u)

missing=()
declare -A seen=()
while IFS=$'\t' read -r f p; do
  [ -n "$p" ] || continue
  [ -n "${seen[$p]:-}" ] && continue
  seen[$p]=1
  if ! grep -qx "$p" <<<"$closure"; then missing+=("$p (for $f)"); fi
done <<<"$owners"

echo "run build used ${#seen[@]} packages"
if [ ${#missing[@]} -gt 0 ]; then
  printf 'not brought by the run package list of scripts/install-deps.sh:\n'
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "every package the run build used is brought by the run list"
