#!/usr/bin/env bash
# Times the defaults (no --jobs: auto) against every fixed --jobs value
# (1, 2, 8, 0) on the storage examiners use, with what auto chose: the disk
# the build folder lies on, cold (the page cache dropped before every run,
# untimed) and against dd bs=8M of the same file cold; the same file in the
# page cache; a copy on tmpfs; a loop device over the file, cold; and the
# simulated spinning disk of the tests (tests/shim's FUSE file system that
# charges each read by its distance from the previous one). calc md5 with
# 16 MiB segments; median wall seconds of RUNS runs. Needs root (the cache
# is dropped with /proc/sys/vm/drop_caches, loop devices and FUSE mounted).
# Usage: bench/auto_storage_bench.sh [quarnel] [fuse helper] [runs] [GiB]
# SPIN_MIB sets the simulated spinning disk's size (default 128).
set -eu
bin=$(realpath "${1:-build/release/quarnel}")
fuse=$(realpath "${2:-build/test/quarnel_seek_cost_fuse}")
runs=${3:-3}
gib=${4:-4}
dir=$(realpath -m build/bench-data/storage)
mkdir -p "$dir"
img="$dir/image-${gib}g.img"
[ -f "$img" ] || head -c $((gib * 1024 * 1024 * 1024)) /dev/urandom > "$img"
spinMib=${SPIN_MIB:-128}
spin="$dir/spin-${spinMib}m.img"
[ -f "$spin" ] || head -c $((spinMib * 1024 * 1024)) /dev/urandom > "$spin"
mem=/dev/shm/quarnel-bench-storage.img
head -c $((1024 * 1024 * 1024)) "$img" > "$mem"
loop=$(losetup -f --show -r "$img")
mkdir -p "$dir/mnt"
"$fuse" "$spin" 2000 "$dir/mnt"
cleanup() { rm -f "$mem"; losetup -d "$loop"; umount "$dir/mnt" 2>/dev/null || umount -l "$dir/mnt"; }
trap cleanup EXIT
cd "$dir"

drop() { sync; echo 3 > /proc/sys/vm/drop_caches; }
warm() { cat "$1" > /dev/null; }
# Median wall seconds of runs of "$@", each after $prep (drop or warm).
median() {
  local prep=$1 target=$2; shift 2
  local t=()
  for _ in $(seq "$runs"); do
    $prep "$target"
    local s e
    s=$(date +%s.%N); "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; e=$(date +%s.%N)
    t+=("$(echo "$e - $s" | bc)")
  done
  printf '%s\n' "${t[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}
calc() { rm -f out-md5.csv*; "$bin" calc "$1" md5 -s 16M -o out -y -q "${@:2}"; }
chosen() { rm -f out-md5.csv* c.log; "$bin" calc "$1" md5 -s 16M -o out -y -q -l c.log > /dev/null; sed -n 's/^jobs: //p' c.log; }

echo "| storage | auto | --jobs 1 | 2 | 8 | 0 | best | auto / best | auto chose |"
echo "|---|---|---|---|---|---|---|---|---|"
row() {  # name prep target
  local a one two eight zero best
  a=$(median "$2" "$3" calc "$3")
  one=$(median "$2" "$3" calc "$3" -j 1)
  two=$(median "$2" "$3" calc "$3" -j 2)
  eight=$(median "$2" "$3" calc "$3" -j 8)
  zero=$(median "$2" "$3" calc "$3" -j 0)
  best=$(printf '%s\n' "$one" "$two" "$eight" "$zero" | sort -n | head -1)
  $2 "$3"
  printf '| %s | %.2f s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %s |\n' "$1" "$a" "$one" "$two" "$eight" "$zero" \
    "$best" "$(echo "$a / $best" | bc -l)" "$(chosen "$3")"
}
row "disk, cold (${gib} GiB)" drop "$img"
row "page cache (1 GiB on tmpfs read warm)" warm "$mem"
row "page cache (${gib} GiB on the disk)" warm "$img"
row "loop device over the file, cold" drop "$loop"
row "simulated spinning disk (FUSE, $spinMib MiB)" warm "$dir/mnt/disk"
d=$(median drop "$img" dd if="$img" of=/dev/null bs=8M)
a=$(median drop "$img" calc "$img")
printf '\ncold disk: auto %.2f s, dd bs=8M %.2f s, ratio %.2f\n' "$a" "$d" "$(echo "$a / $d" | bc -l)"
