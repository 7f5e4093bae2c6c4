#!/usr/bin/env bash
# Segment hash files are the same on both platforms: calc by the Windows
# build (under Wine) and by the Linux build over the same image must give
# byte-identical files, each build must verify the other's files with exit
# code 0, and a changed image must give both the same diff file. DFXML made
# on Linux (hashdeep -d -p, and the Linux build's --report .xml) is read by
# both builds alike: verified with exit 0, and the same diff file once the
# image has changed.
# Usage: cross_check.sh WINDOWS_EXE LINUX_BINARY (run with WINEPREFIX set).
set -uo pipefail

win=$(realpath "$1")
linux=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check_name=cross_check
# shellcheck source=check_counts.sh
source "$(dirname "$0")/check_counts.sh"

# runs PLATFORM DIR ARGS...: one build in its own working directory.
runs() {
  local platform=$1 dir=$2
  shift 2
  mkdir -p "$work/$dir"
  if [ "$platform" = windows ]; then
    (cd "$work/$dir" && wine "$win" "$@" >/dev/null 2>&1)
  else
    (cd "$work/$dir" && "$linux" "$@" >/dev/null 2>&1)
  fi
}

exits() {  # exits CODE PLATFORM DIR ARGS...
  local want=$1
  shift
  runs "$@"
  [ $? -eq "$want" ]
}

# 9 MiB + 1000 bytes: four 2 MiB segments and a partial last sector.
head -c $((9 * 1024 * 1024 + 1000)) /dev/urandom >"$work/img.dd"

for p in windows linux; do
  check "calc by $p" exits 0 "$p" "$p" calc ../img.dd md5 sha256 -s 2M
done
for h in md5 sha256; do
  check "identical $h files" cmp -s "$work/windows/Hashes-img.dd-$h.csv" "$work/linux/Hashes-img.dd-$h.csv"
done
check "Linux verifies the Windows file" exits 0 linux linux verify ../img.dd ../windows/Hashes-img.dd-md5.csv
check "Windows verifies the Linux file" exits 0 windows windows verify ../img.dd ../linux/Hashes-img.dd-sha256.csv

(cd "$work" && hashdeep -c md5,sha256 -d -p 2m img.dd >hashdeep.xml 2>/dev/null) ||
  { echo "cross_check: hashdeep -d failed" >&2; exit 1; }
check "hashdeep's DFXML has byte runs" grep -q "<byte_run file_offset='2097152' len='2097152'>" "$work/hashdeep.xml"
check "the Linux report" exits 0 linux linux calc ../img.dd sha1 -s 2M -o report -r ../report.xml
check "the report has byte runs" grep -q '<byte_run img_offset="2097152" len="2097152"' "$work/report.xml"
dfxml=(hashdeep.xml report.xml)
for f in "${dfxml[@]}"; do
  for p in windows linux; do
    check "$p verifies $f" exits 0 "$p" "$p" verify ../img.dd "../$f"
  done
done

# One changed byte in the third segment: one difference, the same diff file.
printf 'x' | dd of="$work/img.dd" bs=1 seek=$((5 * 1024 * 1024)) conv=notrunc status=none
check "Linux finds the change" exits 1 linux linux verify ../img.dd ../windows/Hashes-img.dd-md5.csv -d diff
check "Windows finds the change" exits 1 windows windows verify ../img.dd ../linux/Hashes-img.dd-md5.csv -d diff
check "identical diff files" cmp -s "$work/windows/diff.csv" "$work/linux/diff.csv"
check "diff names the segment" grep -qx $'8192,12287\r' "$work/linux/diff.csv"
for f in "${dfxml[@]}"; do
  for p in windows linux; do
    check "$p finds the change against $f" exits 1 "$p" "$p" verify ../img.dd "../$f" -d "diff-$f"
  done
  check "identical diff files of $f" cmp -s "$work/windows/diff-$f.csv" "$work/linux/diff-$f.csv"
  check "the diff of $f names the segment" grep -qx $'8192,12287\r' "$work/linux/diff-$f.csv"
done

check_summary
