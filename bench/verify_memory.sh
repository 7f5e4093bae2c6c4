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

# A hash file of ten million lines (LINES to change it), one sector each
# with a gap between, over a 64 MiB image of zeros: the bookkeeping must
# stay bounded (<= 32 MiB) and the lines cheap (<= 100 s in all).
lines=${LINES:-10000000}
head -c $((64 * 1024 * 1024)) /dev/zero > zeros.img
zero=$(head -c 512 /dev/zero | md5sum | cut -d' ' -f1)
if [ ! -f "lines-$lines.csv" ]; then
  awk -v n="$lines" -v d="$zero" -v s=131072 \
    'BEGIN { for (i = 0; i < n; i++) { k = (2 * i) % s; printf "%s,%d,%d\r\n", d, k, k } }' > "lines-$lines.csv"
fi
for jobs in 1 0; do
  code=
  /usr/bin/time -v "$bin" verify zeros.img "lines-$lines.csv" -d diff-lines -j "$jobs" > out.txt 2> time.txt || code=$?
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' time.txt)
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' time.txt)
  printf '%s lines, --jobs %s: exit %-3s peak RSS %6s MiB  wall %s\n' "$lines" "$jobs" "${code:-0}" "$rss" "$wall"
done
