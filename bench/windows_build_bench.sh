#!/usr/bin/env bash
# What the libraries of the Windows build cost: the time of each script that
# builds one (libewf, libvmdk, libvhdi, libqcow, libtsk, libxml2, OpenSSL's
# libcrypto, afflib, in make windows's order) on an empty cache (apt-get
# source, configure, the library's build: a fresh machine), then of all of
# them on the warm cache from a fresh folder (what a fresh clone on the same
# machine does), and where the links are there (a rebuild); and the time of
# tests/windows/explain_check.sh, which make test-windows runs.
# Usage: bench/windows_build_bench.sh [WINDOWS_EXE LINUX_BINARY] (JOBS=N for
# the libraries' parallel compiles, 4 by default; the exe and binary default
# to those of make test-windows)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:-$src/build/windows/quarnel.exe}")
linux=$(realpath "${2:-$src/build/test/quarnel}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

now() { date +%s.%N; }
seconds() {  # the wall time of a command, in seconds
  local start end
  start=$(now)
  "$@" >/dev/null
  end=$(now)
  echo "$end - $start" | bc
}
# all DIR: every library into DIR/NAME, as make windows builds them.
libraries=(libewf libvmdk libvhdi libqcow sleuthkit libxml2 openssl afflib)
one() {
  local lib=$1 dir=$2
  case $lib in
    lib[evq]*) "$src/scripts/libyal_windows.sh" "$lib" "$dir/$lib" ;;
    afflib) "$src/scripts/afflib_windows.sh" "$dir/openssl/install" "$dir/afflib" ;;
    *) "$src/scripts/${lib}_windows.sh" "$dir/$lib" ;;
  esac
}
all() { for lib in "${libraries[@]}"; do one "$lib" "$1"; done; }
export QUARNEL_CACHE=$scratch/cache JOBS=${JOBS:-4}
total=0
for lib in "${libraries[@]}"; do
  t=$(seconds one "$lib" "$scratch/cold")
  total=$(echo "$total + $t" | bc)
  printf '%-10s empty cache:        %6.1f s\n' "$lib" "$t"
done
printf 'all, empty cache:             %6.1f s\n' "$total"
printf 'all, warm, fresh clone:       %6.2f s\n' "$(seconds all "$scratch/warm")"
printf 'all, warm, linked:            %6.3f s\n' "$(seconds all "$scratch/warm")"
export LC_ALL=C.UTF-8 WINEPREFIX=$src/build/windows/wineprefix WINEDEBUG=-all
printf 'explain_check.sh:             %6.1f s\n' "$(seconds "$src/tests/windows/explain_check.sh" "$exe" "$linux")"
