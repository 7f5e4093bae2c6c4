#!/usr/bin/env bash
# Times acquire on a source in a memory file system (4 GiB by default,
# BENCH_SIZE_MIB to change it; half random, half zeros, as real disks
# compress; the E01 rows on a source of their own, 1 GiB by default,
# BENCH_EWF_SIZE_MIB, as ewfacquire takes 8 s a GiB) to a target in the same
# file system, against the imaging tools
# at what each does: dd bs=8M (a copy, no digest), dc3dd hash=md5 hof=
# (a copy, its digest and a read-back of the output), dcfldd with md5 and
# sha1 per hash window, and ewfacquire with fast compression (an E01 with
# its MD5), with one job and with the chunks compressed by one job per core.
# The read-back's time is the difference between acquire and acquire
# --verify-image=no, shown on rows of their own. Segments of 64 MiB
# (dcfldd's hash window the same): with the default 4 GiB a source of a
# few GiB is one or two segments, and one worker hashes each.
# Usage: bench/acquire_bench.sh [quarnel binary] [runs]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-5}
mib=${BENCH_SIZE_MIB:-4096}
dir=${BENCH_TMPFS:-/dev/shm}/quarnel-acquire-bench
mkdir -p "$dir"
ewfMib=${BENCH_EWF_SIZE_MIB:-1024}
src="$dir/source.raw"
ewfSrc="$dir/source-ewf.raw"
# Memory is the machine's: the sources go with the run.
trap 'rm -rf "$dir"' EXIT
generate() {
  echo "generating $1 ($2 MiB)" >&2
  { head -c $(($2 / 2 * 1024 * 1024)) /dev/urandom; head -c $(($2 / 2 * 1024 * 1024)) /dev/zero; } > "$1"
}
generate "$src" "$mib"
generate "$ewfSrc" "$ewfMib"

# shellcheck source=bench/timing.sh
. "$here/timing.sh"
nameWidth=40

# Each run writes into a fresh folder, its hash files there too.
fresh() { rm -rf "$dir/out"; mkdir "$dir/out"; cd "$dir/out"; }
ours() { fresh; "$bin" acquire -q -s 64M "$src" "$@"; }
oursEwf() { fresh; "$bin" acquire -q -s 64M "$ewfSrc" "$@"; }
ddCopy() { fresh; dd if="$src" of=disk.dd bs=8M status=none; }
dc3ddCopy() { fresh; dc3dd if="$src" hof=disk.dd hash=md5 log=/dev/null >/dev/null 2>&1; }
dcflddCopy() { fresh; dcfldd if="$src" of=disk.dd hash=md5,sha1 hashwindow=64M md5log=md5.txt sha1log=sha1.txt 2>/dev/null; }
ewfAcquire() { fresh; ewfacquire -u -q -c deflate:fast -t ev "$ewfSrc" >/dev/null; }
export -f fresh ours oursEwf ddCopy dc3ddCopy dcflddCopy ewfAcquire
export bin src ewfSrc dir
cd "$dir"

echo "| $mib MiB, tmpfs to tmpfs                 | quarnel   | reference | ratio | target  | peak RSS   |"
echo "|------------------------------------------|-----------|-----------|-------|---------|------------|"
row "raw md5, jobs auto vs dd bs=8M" 1.25 bash -c 'ours disk.dd md5' -- bash -c ddCopy
row "raw md5 vs dc3dd hash=md5 hof=" 0.5 bash -c 'ours disk.dd md5' -- bash -c dc3ddCopy
row "raw md5+sha1 vs dcfldd hash=md5,sha1" 0.5 bash -c 'ours disk.dd md5 sha1' -- bash -c dcflddCopy
row "raw md5 vs dd, without the read-back" 1.25 bash -c 'ours disk.dd md5 --verify-image=no' -- bash -c ddCopy
row "raw md5: with the read-back vs without" - bash -c 'ours disk.dd md5' -- bash -c 'ours disk.dd md5 --verify-image=no'
echo
echo "| $ewfMib MiB, tmpfs to tmpfs                 | quarnel   | reference | ratio | target  | peak RSS   |"
echo "|------------------------------------------|-----------|-----------|-------|---------|------------|"
row "E01 fast -j 1 vs ewfacquire deflate:fast" 1.0 bash -c 'oursEwf disk.E01 md5 --compress fast -j 1' -- bash -c ewfAcquire
row "E01 fast -j 1, without the read-back" 1.0 bash -c 'oursEwf disk.E01 md5 --compress fast -j 1 --verify-image=no' \
  -- bash -c ewfAcquire
row "E01 fast -j 0 vs ewfacquire deflate:fast" 0.5 bash -c 'oursEwf disk.E01 md5 --compress fast -j 0' -- bash -c ewfAcquire
row "E01 fast -j 0, without the read-back" 0.5 bash -c 'oursEwf disk.E01 md5 --compress fast -j 0 --verify-image=no' \
  -- bash -c ewfAcquire
