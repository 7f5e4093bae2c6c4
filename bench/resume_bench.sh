#!/usr/bin/env bash
# What the seal of the partial hash files costs, and what a resume saves:
# on a 4 GiB random image in tmpfs (the page cache), segments of 2 MiB,
# one worker per core,
#   1. calc md5 -s 2M --jobs 0 of this build against another build (one
#      without the seal, given as the second argument), in turn;
#   2. calc --resume of a run stopped halfway against a whole run of this
#      build. The run is stopped by a file-size limit just under half the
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

# Median wall seconds of "$@" over $runs runs.
timed() {
  /usr/bin/time -f '%e' "$@" 2>&1 >/dev/null | tail -n 1
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
pairs() {  # A command, --, B command: prints "a b" per run, in turn
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift; b=("$@")
  for _ in $(seq "$runs"); do echo "$(timed "${a[@]}") $(timed "${b[@]}")"; done
}
report() {  # name: reads "a b" lines
  awk -v name="$1" '{a[NR]=$1; b[NR]=$2; r[NR]=$1/$2} END {
    n=asort(a); asort(b); asort(r); m=int((n+1)/2);
    printf "| %-44s | %7.2f s | %7.2f s | %5.3f |\n", name, a[m], b[m], r[m] }'
}

echo "| run (4 GiB in tmpfs, -s 2M --jobs 0)         | A         | B         | A/B   |"
echo "|----------------------------------------------|-----------|-----------|-------|"
if [ -n "$base" ]; then
  pairs "$bin" calc img.dd md5 -s 2M -j 0 -o a -- "$(realpath "$base")" calc img.dd md5 -s 2M -j 0 -o b |
    report "calc, sealed (A) vs without a seal (B)"
fi

# Half of the finished file's length, in the file-size limit's 1 KiB blocks.
"$bin" calc img.dd md5 -s 2M -j 0 -o whole > /dev/null
half=$(( $(stat -c %s whole-img.dd-md5.csv) / 2 / 1024 ))
( trap '' XFSZ; ulimit -f "$half"; "$bin" calc img.dd md5 -s 2M -j 0 -o half > /dev/null 2>&1 ) || true
kept=$(grep -c $'\r$' half-img.dd-md5.csv.partial)
cp half-img.dd-md5.csv.partial saved.partial
cp half-img.dd-md5.csv.partial.seal saved.seal
resume="cp saved.partial half-img.dd-md5.csv.partial && cp saved.seal half-img.dd-md5.csv.partial.seal &&
  exec '$bin' calc img.dd md5 -s 2M -j 0 -o half --resume"
pairs sh -c "$resume" -- "$bin" calc img.dd md5 -s 2M -j 0 -o whole | report "resume of $kept of 2048 kept (A) vs whole (B)"
cmp half-img.dd-md5.csv whole-img.dd-md5.csv
