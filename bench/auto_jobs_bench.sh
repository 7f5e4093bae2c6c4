#!/usr/bin/env bash
# Times quarnel's defaults (no --jobs: auto) against openssl dgst over a
# 1 GiB random file with 64 MiB segments: on a memory file system (tmpfs,
# non-rotational) and on the storage the build folder lies on (this
# machine's disk), with what the case log says auto chose; and, on both, a
# run resumed from partial files cut at 50% against a full run (2 MiB
# segments: 256 of 512 lines kept, the 256th hashed again). Small segments,
# as long runs have them: with as few segments as there are lanes (16 MiB
# segments give 64, and two AVX-512 workers hash 32 side by side), half
# the segments still take as many rounds of the lanes as all of them. On
# tmpfs the resumed pair reads 4 GiB (four copies of the 1 GiB file): a
# full run of 1 GiB there takes about 130 ms on 2 cores, of which the
# start of the process (about 10 ms) alone is 0.04 of the ratio.
# Usage: bench/auto_jobs_bench.sh [quarnel binary] [runs] [memory dir]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-5}
mem=${3:-/dev/shm}
dir=$(realpath -m build/bench-data)
mkdir -p "$dir/auto"
disk="$dir/image-1g.img"
if [ ! -f "$disk" ]; then
  echo "generating $disk (once)" >&2
  head -c $((1024 * 1024 * 1024)) /dev/urandom > "$disk"
fi
memImg="$mem/quarnel-bench-1g.img"
cp "$disk" "$memImg"
trap 'rm -f "$memImg"' EXIT
cat "$disk" > /dev/null  # warm the page cache
cd "$dir/auto"

# shellcheck source=bench/timing.sh
. "$here/timing.sh"
nameWidth=36

chosen() {
  rm -f choice.log
  "$bin" calc "$1" md5 -s 64M -o "$dir/auto/choice" -l choice.log > /dev/null
  sed -n 's/^jobs: //p' choice.log
}

echo "auto on tmpfs: jobs $(chosen "$memImg"); on the disk: jobs $(chosen "$disk")"
echo "| command (1 GiB, page cache)          | quarnel   | openssl   | ratio | target  | peak RSS   |"
echo "|--------------------------------------|-----------|-----------|-------|---------|------------|"
row "calc md5, defaults, tmpfs" 0.30 "$bin" calc "$memImg" md5 -s 64M -o "$dir/auto/mem" \
  -- openssl dgst -md5 "$memImg"
row "calc md5, defaults, this disk" 0.90 "$bin" calc "$disk" md5 -s 64M -o "$dir/auto/disk" \
  -- openssl dgst -md5 "$disk"

# Resumed from the first half of the lines, against the full run.
# The resumed run is one command (a copy of the cut file, then calc), so
# that /usr/bin/time can take its peak memory too.
resumeRow() {  # image, name
  local stem="$dir/auto/full-$2" res="$dir/auto/res-$2"
  "$bin" calc "$1" md5 -s 2M -o "$stem" > /dev/null
  head -n $(($(wc -l < "$stem-md5.csv") / 2)) "$stem-md5.csv" > "half-$2.csv"
  row "calc md5 --resume from 50%, $2" 0.55 \
    sh -c 'cp "$0" "$1-md5.csv.partial" && exec "$2" calc "$3" md5 -s 2M -o "$1" --resume' \
    "half-$2.csv" "$res" "$bin" "$1" \
    -- "$bin" calc "$1" md5 -s 2M -o "$stem"
}
memImg4="$mem/quarnel-bench-4g.img"
cat "$disk" "$disk" "$disk" "$disk" > "$memImg4"
trap 'rm -f "$memImg" "$memImg4"' EXIT
resumeRow "$memImg4" "tmpfs, 4 GiB"
resumeRow "$disk" disk
