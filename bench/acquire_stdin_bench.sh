#!/usr/bin/env bash
# Times acquire - (standard input) from a pipe, against the same acquire of
# the same bytes read from the file with one reader (--jobs 1, the one
# reader standard input has), and against a plain copy from the same pipe
# (dd bs=8M iflag=fullblock, no digest). The source lies in a memory file
# system (/dev/shm, or BENCH_TMPFS; 1 GiB by default, BENCH_SIZE_MIB to
# change it; half random, half zeros) and so does the target; segments of
# 64 MiB, a raw target, md5.
# Usage: bench/acquire_stdin_bench.sh [quarnel binary] [runs]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-5}
mib=${BENCH_SIZE_MIB:-1024}
dir=${BENCH_TMPFS:-/dev/shm}/quarnel-acquire-stdin-bench
mkdir -p "$dir"
src="$dir/source.raw"
# Memory is the machine's: the source goes with the run.
trap 'rm -rf "$dir"' EXIT
echo "generating $src ($mib MiB)" >&2
{ head -c $((mib / 2 * 1024 * 1024)) /dev/urandom; head -c $((mib / 2 * 1024 * 1024)) /dev/zero; } > "$src"

# shellcheck source=bench/timing.sh
. "$here/timing.sh"
nameWidth=40

# Each run writes into a fresh folder, its hash files there too.
fresh() { rm -rf "$dir/out"; mkdir "$dir/out"; cd "$dir/out"; }
piped() { fresh; cat "$src" | "$bin" acquire -q -s 64M - disk.dd md5; }
fromFile() { fresh; "$bin" acquire -q -s 64M -j 1 "$src" disk.dd md5; }
ddCopy() { fresh; cat "$src" | dd of=disk.dd bs=8M iflag=fullblock status=none; }
export -f fresh piped fromFile ddCopy
export bin src dir
cd "$dir"

echo "| $mib MiB, tmpfs to tmpfs                 | quarnel   | reference | ratio | target  | peak RSS   |"
echo "|------------------------------------------|-----------|-----------|-------|---------|------------|"
row "acquire - vs the file, --jobs 1" 1.25 bash -c piped -- bash -c fromFile
row "acquire - vs cat | dd bs=8M" - bash -c piped -- bash -c ddCopy
