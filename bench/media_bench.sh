#!/usr/bin/env bash
# Times --media against its references on 1 GiB in the page cache: calc of
# a compressed E01 against ewfverify of the same file (one reader, and one
# worker per core), and calc of a split raw set against the joined file.
# Usage: bench/media_bench.sh [quarnel binary] [runs]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-5}
dir=$(realpath -m build/bench-data/media)
mkdir -p "$dir/work"
raw="$dir/disk-1g.raw"
if [ ! -f "$dir/ev.E01" ]; then
  echo "generating $raw, its E01 and its split set (once)" >&2
  # Half random, half zeros: a disk that compresses as real ones do.
  { head -c $((512 * 1024 * 1024)) /dev/urandom; head -c $((512 * 1024 * 1024)) /dev/zero; } > "$raw"
  (cd "$dir" && ewfacquire -u -q -c fast -t ev "$raw" >/dev/null)
  (cd "$dir" && split -b 100M -d -a 3 --numeric-suffixes=1 "$raw" disk.)
fi
cd "$dir/work"
cat "$raw" "$dir"/ev.E* "$dir"/disk.0* > /dev/null  # warm the page cache

# shellcheck source=bench/timing.sh
. "$here/timing.sh"

nameWidth=28

echo "| command (1 GiB, page cache)  | quarnel   | reference | ratio | target  | peak RSS   |"
echo "|------------------------------|-----------|-----------|-------|---------|------------|"
# Segments of 16 MiB, so that --jobs 0 has segments to share out.
row "calc E01 md5 vs ewfverify" 1.00 "$bin" calc "$dir/ev.E01" md5 -m -s 16M -- ewfverify -q "$dir/ev.E01"
row "calc E01 md5 -j 0 vs ewfverify" 0.60 "$bin" calc "$dir/ev.E01" md5 -m -s 16M -j 0 -- ewfverify -q "$dir/ev.E01"
row "calc split set vs joined file" 1.05 "$bin" calc "$dir/disk.001" md5 -m -s 16M -- "$bin" calc "$raw" md5 -s 16M
