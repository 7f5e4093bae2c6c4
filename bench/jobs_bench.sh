#!/usr/bin/env bash
# Times quarnel calc and verify with --jobs over a 1 GiB random file in the
# page cache, segments of 16 MiB, against openssl dgst in the same run:
# median of $runs runs each, the ratio to the reference, and peak memory.
# dd in 2 MiB blocks over the same file gives the read limit.
# Usage: bench/jobs_bench.sh [quarnel binary] [runs] [binary built with library MD5 only]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-5}
libraryBin=${3:+$(realpath "$3")}
dir=$(realpath -m build/bench-data)
mkdir -p "$dir/jobs"
img="$dir/image-1g.img"
if [ ! -f "$img" ]; then
  echo "generating $img (once)" >&2
  head -c $((1024 * 1024 * 1024)) /dev/urandom > "$img"
fi
cd "$dir/jobs"
cat "$img" > /dev/null  # warm the page cache

# shellcheck source=bench/timing.sh
. "$here/timing.sh"

"$bin" calc "$img" md5 -s 16M -o "$dir/jobs/h" >/dev/null

nameWidth=36

calc=("$bin" calc "$img" -s 16M -o "$dir/jobs/out")
echo "| command (1 GiB, page cache, -s 16M)  | quarnel   | openssl   | ratio | target  | peak RSS   |"
echo "|--------------------------------------|-----------|-----------|-------|---------|------------|"
if [ -n "$libraryBin" ]; then
  row "calc md5 --jobs 0, library digests" 0.50 "$libraryBin" calc "$img" -s 16M -o "$dir/jobs/lib" md5 --jobs 0 \
    -- openssl dgst -md5 "$img"
fi
row "calc md5 --jobs 0, multi-lane kernel" 0.20 "${calc[@]}" md5 --jobs 0 -- openssl dgst -md5 "$img"
row "calc md5 sha1 --jobs 0" 0.35 "${calc[@]}" md5 sha1 --jobs 0 -- openssl dgst -md5 "$img"
row "calc sha256 --jobs 0" 0.55 "${calc[@]}" sha256 --jobs 0 -- openssl dgst -sha256 "$img"
row "verify md5 --jobs 0" 0.25 "$bin" verify "$img" h-md5.csv --jobs 0 -- openssl dgst -md5 "$img"
row "calc md5 --jobs 1" 0.90 "${calc[@]}" md5 --jobs 1 -- openssl dgst -md5 "$img"
printf 'read limit: dd if=FILE of=/dev/null bs=2M: %.2f s (median of %s)\n' \
  "$(median dd if="$img" of=/dev/null bs=2M)" "$runs"
