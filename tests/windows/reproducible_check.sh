#!/usr/bin/env bash
# Two builds of one commit give the same quarnel.exe: the resources are
# compiled again and the program linked again, and the bytes must not change;
# the header carries no link time (a relink in the same second would hide
# one).
# Usage: reproducible_check.sh WINDOWS_BUILD_DIR
set -uo pipefail

build=$1
exe="$build/quarnel.exe"
first=$(mktemp)
trap 'rm -f "$first"' EXIT

cp "$exe" "$first" || exit 1
rm -f "$exe" "$build"/CMakeFiles/quarnel.dir/quarnel.rc.res "$build"/CMakeFiles/quarnel.dir/*.rc.res
cmake --build "$build" --target quarnel >/dev/null || { echo "reproducible_check: rebuild failed" >&2; exit 1; }
failed=0
if ! cmp -s "$first" "$exe"; then
  echo "reproducible_check: FAILED: a second build gave other bytes" >&2
  failed=1
fi
stamp=$(TZ=UTC x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^Time\/Date[[:space:]]*//p')
if [ "$stamp" != "Thu Jan  1 00:00:00 1970" ]; then
  echo "reproducible_check: FAILED: link time stamp $stamp" >&2
  failed=1
fi
[ "$failed" -eq 0 ] && echo "reproducible_check: passed"
[ "$failed" -eq 0 ]
