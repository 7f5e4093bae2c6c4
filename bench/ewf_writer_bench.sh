#!/usr/bin/env bash
# Times the EWF writer with fast compression against ewfacquire -c
# deflate:fast on the same 1 GiB source in a memory file system (half
# random, half zeros, as real disks compress), both computing and storing
# the MD5, with one thread compressing and with four; one raw file and a
# split set beside them, against cp (no digest on either side).
# Usage: bench/ewf_writer_bench.sh [quarnel_image_write binary] [runs]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/bench/quarnel_image_write}")
runs=${2:-5}
dir=${BENCH_TMPFS:-/dev/shm}/quarnel-image-bench
mkdir -p "$dir"
src="$dir/source-1g.raw"
# Memory is the machine's: the source goes with the run.
trap 'rm -rf "$dir"' EXIT
echo "generating $src" >&2
{ head -c $((512 * 1024 * 1024)) /dev/urandom; head -c $((512 * 1024 * 1024)) /dev/zero; } > "$src"

# shellcheck source=bench/timing.sh
. "$here/timing.sh"
nameWidth=34

# Each run writes into a fresh folder: the writers refuse nothing there.
ours() { rm -rf "$dir/out"; mkdir "$dir/out"; "$bin" "$src" "$dir/out/$1" "${@:2}"; }
acquire() { rm -rf "$dir/out"; mkdir "$dir/out"; ewfacquire -u -q -c deflate:fast -t "$dir/out/ev" "$src"; }
copy() { rm -rf "$dir/out"; mkdir "$dir/out"; cp "$src" "$dir/out/disk.dd"; }
# Through bash -c, so that the peak memory is taken of a program.
export -f ours acquire copy
export bin src dir

echo "| write 1 GiB (tmpfs)                | quarnel   | reference | ratio | target  | peak RSS   |"
echo "|------------------------------------|-----------|-----------|-------|---------|------------|"
row "E01 fast vs ewfacquire deflate:fast" 1.00 bash -c 'ours ev.E01 0 fast' -- bash -c acquire
row "E01 fast, 4 compressors, vs ewfacquire" 0.50 bash -c 'ours ev.E01 0 fast 4' -- bash -c acquire
row "raw file vs cp" 1.10 bash -c 'ours disk.dd' -- bash -c copy
row "split 100 MiB parts vs cp" 1.10 bash -c "ours disk.001 $((100 * 1024 * 1024))" -- bash -c copy
