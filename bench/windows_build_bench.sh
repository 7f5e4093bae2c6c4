#!/usr/bin/env bash
# What The Sleuth Kit's library costs the Windows build: the time of
# scripts/sleuthkit_windows.sh on an empty cache (source, autoreconf,
# configure, the library's build), then on the warm cache from a fresh
# folder (what a fresh clone on the same machine does), and the time of
# tests/windows/explain_check.sh, which make test-windows runs.
# Usage: bench/windows_build_bench.sh [WINDOWS_EXE LINUX_BINARY] (JOBS=N for
# the library's parallel compiles, 4 by default; the exe and binary default
# to those of make test-windows)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:-$src/build/windows/quarnel.exe}")
linux=$(realpath "${2:-$src/build/test/quarnel}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

seconds() {  # the wall time of a command, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
export QUARNEL_CACHE=$scratch/cache JOBS=${JOBS:-4}
printf 'libtsk, empty cache:       %6.1f s\n' "$(seconds "$src/scripts/sleuthkit_windows.sh" "$scratch/cold")"
printf 'libtsk, warm, fresh clone: %6.2f s\n' "$(seconds "$src/scripts/sleuthkit_windows.sh" "$scratch/warm")"
printf 'libtsk, warm, linked:      %6.3f s\n' "$(seconds "$src/scripts/sleuthkit_windows.sh" "$scratch/warm")"
export LC_ALL=C.UTF-8 WINEPREFIX=$src/build/windows/wineprefix WINEDEBUG=-all
printf 'explain_check.sh:          %6.1f s\n' "$(seconds "$src/tests/windows/explain_check.sh" "$exe" "$linux")"
