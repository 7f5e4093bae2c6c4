#!/usr/bin/env bash
# Peak resident memory of calc md5 over a 1 GiB file and, as root, over a
# loop device on the same file (read past the page cache into the lanes'
# aligned buffers), for --jobs 1, 2, 8, 64 and 0. Every figure must stay
# within 24 MiB: the read buffers of all workers together are bounded.
# Usage: bench/memory_bench.sh [quarnel binary]
set -eu
bin=$(realpath "${1:-build/release/quarnel}")
dir=$(realpath -m build/bench-data)
mkdir -p "$dir/memory-jobs"
img="$dir/image-1g.img"
if [ ! -f "$img" ]; then
  echo "generating $img (once)" >&2
  head -c $((1024 * 1024 * 1024)) /dev/urandom > "$img"
fi
cd "$dir/memory-jobs"

peak() {  # peak INPUT JOBS: prints the peak RSS in MiB
  /usr/bin/time -v "$bin" calc "$1" md5 -s 16M -o out -j "$2" > /dev/null 2> time.txt
  awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' time.txt
}

inputs=("$img")
if [ "$(id -u)" = 0 ] && loop=$(losetup -f --show "$img" 2>/dev/null); then
  trap 'losetup -d "$loop"' EXIT
  inputs+=("$loop")
else
  echo "(no loop device rows: needs root and loop devices)"
fi
echo "| input | --jobs 1 | --jobs 2 | --jobs 8 | --jobs 64 | --jobs 0 |"
echo "|---|---|---|---|---|---|"
for input in "${inputs[@]}"; do
  row="| $input |"
  for jobs in 1 2 8 64 0; do row="$row $(peak "$input" "$jobs") MiB |"; done
  echo "$row"
done
