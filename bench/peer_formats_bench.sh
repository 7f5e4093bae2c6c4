#!/usr/bin/env bash
# What reading another tool's piecewise digests costs verify, and how fast
# compare sets two large hash files against each other:
#   1. verify of a 1 GiB random image in tmpfs (the page cache) from
#      hashdeep's piecewise list (hashdeep -c md5 -p 4m) against verify from
#      quarnel's own md5 hash file of the same 4 MiB segments, in turn;
#   2. compare of two segment hash files of 10 million lines each (md5,
#      segments of one sector, the second with one line changed near its
#      end), wall time and peak resident memory (GNU time);
#   3. compare of two hashdeep lists of 2 million pieces each, the same.
# Medians of $runs runs, wall time.
# Usage: bench/peer_formats_bench.sh [quarnel binary] [runs] [tmpfs folder]
set -eu
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-5}
dir=${3:-/dev/shm/quarnel-peer-bench}
mkdir -p "$dir"
cd "$dir"
trap 'rm -rf "$dir"' EXIT

head -c $((1024 * 1024 * 1024)) /dev/urandom > img.dd
"$bin" calc -q -s 4M img.dd md5 > /dev/null
hashdeep -c md5 -p 4m img.dd > hd.txt

timed() {  # wall seconds of one run of "$@"
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || true
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}'
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

lines=$(for _ in $(seq "$runs"); do
  echo "$(timed "$bin" verify -q -j 0 -d a img.dd hd.txt) $(timed "$bin" verify -q -j 0 -d b img.dd Hashes-img.dd-md5.csv)"
done)
a=$(echo "$lines" | awk '{print $1}' | median)
b=$(echo "$lines" | awk '{print $2}' | median)
r=$(echo "$lines" | awk '{print $1 / $2}' | median)
echo "| verify 1 GiB, -j 0 | hashdeep list | own hash file | ratio |"
echo "|---|---|---|---|"
printf "| 256 pieces of 4 MiB | %.3f s | %.3f s | %.3f |\n" "$a" "$b" "$r"

# Ten million lines: one sector each, the digest a counter in hex.
awk 'BEGIN { for (i = 0; i < 10000000; i++) printf "%032x,%d,%d\r\n", i, i, i }' > a.csv
awk 'BEGIN { for (i = 0; i < 10000000; i++) printf "%032x,%d,%d\r\n", (i == 9999990 ? 1 : i), i, i }' > b.csv
echo
echo "| compare, 10,000,000 lines each | wall | peak RSS |"
echo "|---|---|---|"
for _ in $(seq "$runs"); do
  /usr/bin/time -f "%e %M" "$bin" compare -d c a.csv b.csv 2>&1 >/dev/null | tail -1
done | sort -g | awk '{w[NR]=$1; m[NR]=$2} END {i=int((NR+1)/2); printf "| one range differs | %.2f s | %.1f MiB |\n", w[i], m[i]/1024}'

# Another tool's list of two million pieces (hashdeep's form, one sector
# each): compare reads it piece by piece, not whole.
hashdeepList() {  # $1: the piece whose digest differs
  awk -v d="$1" 'BEGIN { print "%%%% HASHDEEP-1.0"; print "%%%% size,md5,filename"
    for (i = 0; i < 2000000; i++) printf "512,%032x,/cases/img.dd offset %d-%d\n", (i == d ? 1 : i), i * 512, i * 512 + 511 }'
}
hashdeepList -1 > hd-a.txt
hashdeepList 1999990 > hd-b.txt
echo
echo "| compare, two hashdeep lists of 2,000,000 pieces | wall | peak RSS |"
echo "|---|---|---|"
for _ in $(seq "$runs"); do
  /usr/bin/time -f "%e %M" "$bin" compare -d d hd-a.txt hd-b.txt 2>&1 >/dev/null | tail -1
done | sort -g | awk '{w[NR]=$1; m[NR]=$2} END {i=int((NR+1)/2); printf "| one piece differs | %.2f s | %.1f MiB |\n", w[i], m[i]/1024}'
