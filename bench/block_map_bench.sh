#!/usr/bin/env bash
# What the block map costs: on a 1 GiB random image in tmpfs (the page
# cache), default segment size,
#   1. calc md5 --blocks against calc md5, with --jobs 1 and --jobs 0;
#   2. verify with the map beside the hash file against verify without it
#      (the map moved away), with a changed byte, --jobs 1 and 0.
# Medians of $runs runs in turn (A B A B ...), wall time; A/B pair by pair.
# Usage: bench/block_map_bench.sh [quarnel binary] [runs] [tmpfs folder]
set -eu
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-5}
dir=${3:-/dev/shm/quarnel-blocks-bench}
mkdir -p "$dir"
cd "$dir"
trap 'rm -rf "$dir"' EXIT
head -c $((1024 * 1024 * 1024)) /dev/urandom > img.dd

timed() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || true
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}'
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
pairs() {  # A command, --, B command: prints "a b" per run, in turn
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift; b=("$@")
  for _ in $(seq "$runs"); do echo "$(timed "${a[@]}") $(timed "${b[@]}")"; done
}
report() {
  local lines a b r
  lines=$(cat)
  a=$(echo "$lines" | awk '{print $1}' | median)
  b=$(echo "$lines" | awk '{print $2}' | median)
  r=$(echo "$lines" | awk '{print $1 / $2}' | median)
  printf "| %-46s | %7.2f s | %7.2f s | %5.3f |\n" "$1" "$a" "$b" "$r"
}

echo "| run (1 GiB in tmpfs)                           | A         | B         | A/B   |"
echo "|------------------------------------------------|-----------|-----------|-------|"
for jobs in 1 0; do
  pairs "$bin" calc -q img.dd md5 -j "$jobs" --blocks -o a -- "$bin" calc -q img.dd md5 -j "$jobs" -o b |
    report "calc md5 --blocks (A) vs calc md5 (B), -j $jobs"
done
"$bin" calc -q img.dd md5 --blocks -o ref > /dev/null
printf '#' | dd of=img.dd bs=1 seek=$((512 * 1024 * 1024 + 7)) conv=notrunc 2> /dev/null
mkdir -p away
cp ref-md5.csv away/
for jobs in 1 0; do
  pairs "$bin" verify -q -j "$jobs" -d withmap img.dd ref-md5.csv -- \
    "$bin" verify -q -j "$jobs" -d without img.dd away/ref-md5.csv |
    report "verify with the map (A) vs without (B), -j $jobs"
done
