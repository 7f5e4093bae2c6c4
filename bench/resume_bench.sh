#!/usr/bin/env bash
# What the seal of the partial hash files costs, and what a resume saves:
# on a 4 GiB random image in tmpfs (the page cache), segments of 2 MiB,
#   1. calc md5 -s 2M --jobs 0 of this build against another build (one
#      without the seal, given as the second argument), in turn;
#   2. calc --resume of a run stopped halfway against a whole run of this
#      build, with --jobs 0 and 1. The run is stopped by a file-size limit just under half the
#      hash file's length (its write fails, as on a full disk, and the
#      partial file and its seal are kept); each resumed run starts from a
#      copy of them.
# Medians of $runs runs in turn (A B A B ...), wall time.
# Usage: bench/resume_bench.sh [quarnel binary] [baseline binary] [runs] [tmpfs folder]
set -eu
bin=$(realpath "${1:-build/release/quarnel}")
base=${2:-}
runs=${3:-5}
dir=${4:-/dev/shm/quarnel-resume-bench}
mkdir -p "$dir"
cd "$dir"
trap 'rm -rf "$dir"' EXIT
head -c $((4 * 1024 * 1024 * 1024)) /dev/urandom > img.dd

# Wall seconds of one run of "$@".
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
report() {  # name: reads "a b" lines; the medians of A, B and A/B pair by pair
  local lines a b r
  lines=$(cat)
  a=$(echo "$lines" | awk '{print $1}' | median)
  b=$(echo "$lines" | awk '{print $2}' | median)
  r=$(echo "$lines" | awk '{print $1 / $2}' | median)
  printf "| %-50s | %7.2f s | %7.2f s | %5.3f |\n" "$1" "$a" "$b" "$r"
}

echo "| run (4 GiB in tmpfs, -s 2M)                        | A         | B         | A/B   |"
echo "|----------------------------------------------------|-----------|-----------|-------|"
if [ -n "$base" ]; then
  pairs "$bin" calc img.dd md5 -s 2M -j 0 -o a -- "$(realpath "$base")" calc img.dd md5 -s 2M -j 0 -o b |
    report "calc -j 0, sealed (A) vs without a seal (B)"
fi

# Half of the finished file's length, in the file-size limit's 1 KiB blocks.
"$bin" calc img.dd md5 -s 2M -j 0 -o whole > /dev/null
half=$(( $(stat -c %s whole-md5.csv) / 2 / 1024 ))
( trap '' XFSZ; ulimit -f "$half"; "$bin" calc img.dd md5 -s 2M -j 0 -o half > /dev/null 2>&1 ) || true
kept=$(grep -c $'\r$' half-md5.csv.partial)
cp half-md5.csv.partial saved.partial
cp half-md5.csv.partial.seal saved.seal
# Both sides copy the two small files: the comparison is of the runs.
for jobs in 0 1; do
  resume="cp saved.partial half-md5.csv.partial && cp saved.seal half-md5.csv.partial.seal &&
    exec '$bin' calc img.dd md5 -s 2M -j $jobs -o half --resume"
  whole="cp saved.partial copy.partial && cp saved.seal copy.seal && exec '$bin' calc img.dd md5 -s 2M -j $jobs -o whole"
  pairs sh -c "$resume" -- sh -c "$whole" | report "resume, $kept of 2048 kept (A) vs whole (B), -j $jobs"
  cmp half-md5.csv whole-md5.csv
done
