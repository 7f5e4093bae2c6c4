#!/usr/bin/env bash
# Peak memory of verify over hash files with one huge line: 100 MB of commas,
# and one quoted field of 100 MB. The line is one unusable line; the figure
# must stay far below 32 MiB whatever the line's length.
# Usage: bench/verify_memory.sh [quarnel binary]
set -eu
bin=$(realpath "${1:-build/release/quarnel}")
dir=$(realpath -m build/bench-data/memory)
mkdir -p "$dir"
cd "$dir"
head -c 4194304 /dev/zero > image.img
"$bin" calc image.img md5 -s 2M -o h >/dev/null
good=$(head -n 1 h-md5.csv)
size=100000000
{ echo "$good"; head -c "$size" /dev/zero | tr '\0' ','; printf '\r\n'; } > commas.csv
{ echo "$good"; printf '"'; head -c "$size" /dev/zero | tr '\0' 'a'; printf '",0,0\r\n'; } > quoted.csv

for f in commas.csv quoted.csv; do
  /usr/bin/time -v "$bin" verify image.img "$f" -d "diff-$f" > out.txt 2> time.txt || code=$?
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' time.txt)
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' time.txt)
  printf '%-11s exit %-3s peak RSS %6s MiB  wall %s  diff file %s bytes\n' \
    "$f" "${code:-0}" "$rss" "$wall" "$(stat -c %s "diff-$f")"
  code=
done
