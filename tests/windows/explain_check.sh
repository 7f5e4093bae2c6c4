#!/usr/bin/env bash
# --explain in the Windows build (under Wine) against the Linux build, on
# Debian's forensics sample images (exFAT, ext4, NTFS, FAT and the disk
# with four partitions). One byte of every 2 MiB segment is changed, so that
# every sector of every image is explained: partition tables, gaps, file
# system metadata, files and free space. Both builds must find the same
# differences and write the same Explained- file, byte for byte, and the
# Windows build must also explain an image whose name is not ASCII. The
# same holds for the unreadable sectors of a damaged E01 (calc -b zero -e).
# Usage: explain_check.sh WINDOWS_EXE LINUX_BINARY (run with WINEPREFIX set
# and a UTF-8 locale, e.g. LC_ALL=C.UTF-8).
set -uo pipefail

win=$(realpath "$1")
linux=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check_name=explain_check
# shellcheck source=check_counts.sh
source "$(dirname "$0")/check_counts.sh"
samples=/usr/share/forensics-samples

exits() {  # exits CODE PLATFORM DIR ARGS...: one build in its own directory
  local want=$1 platform=$2 dir=$3
  shift 3
  mkdir -p "$work/$dir"
  if [ "$platform" = windows ]; then
    (cd "$work/$dir" && wine "$win" "$@" >"$work/$dir/out.txt" 2>&1)
  else
    (cd "$work/$dir" && "$linux" "$@" >"$work/$dir/out.txt" 2>&1)
  fi
  [ $? -eq "$want" ]
}
sameFile() { cmp -s "$work/windows/$1" "$work/linux/$1"; }
# An Explained- file with lines of every kind a whole disk has.
explainsAll() {
  python3 - "$1" <<'EOF'
import csv, sys
kinds = {row["kind"] for row in csv.DictReader(open(sys.argv[1], newline=""))}
sys.exit(0 if {"partition table", "unpartitioned", "structure", "content", "unallocated"} <= kinds else 1)
EOF
}
# The summary lines of both runs, the same.
sameSummary() { [ "$(grep -a '^Changed ranges explained' "$work/windows/out.txt" | tr -d '\r')" = \
                  "$(grep -a '^Changed ranges explained' "$work/linux/out.txt")" ]; }

for name in exfat ext4 multiple ntfs vfat; do
  xz -dc "$samples/fs.$name.xz" >"$work/$name" || { echo "explain_check: cannot unpack fs.$name.xz" >&2; exit 1; }
  (cd "$work" && "$linux" calc "$name" md5 -s 2M >/dev/null 2>&1) || { echo "explain_check: Linux calc of $name failed" >&2; exit 1; }
  python3 - "$work/$name" <<'EOF'
import sys
path = sys.argv[1]
with open(path, "r+b") as f:
    size = f.seek(0, 2)
    # A byte inside every segment, at a sector that moves from segment to segment.
    for n, at in enumerate(range(0, size, 2 << 20)):
        f.seek(at + (n * 37 % 4096) * 512 + 100)
        byte = f.read(1)
        f.seek(-1, 1)
        f.write(bytes([byte[0] ^ 0x5A]))
EOF
  segments=$(( ($(stat -c %s "$work/$name") + (2 << 20) - 1) >> 21 ))
  for p in windows linux; do
    check "$name: verify -e by $p" exits "$segments" "$p" "$p" verify -e "../$name" "../Hashes-$name-md5.csv" -d "diff-$name"
  done
  check "$name: the same diff file" sameFile "diff-$name.csv"
  check "$name: the same Explained- file" sameFile "Explained-diff-$name.csv"
  check "$name: the same summary" sameSummary
  check "$name: which explains the whole disk" explainsAll "$work/linux/Explained-diff-$name.csv"
  case $name in
    multiple) keepSegments=$segments ;;
    vfat) mv "$work/vfat" "$work/vfat.raw" ;;
    *) rm -f "$work/$name" ;;
  esac
done

# calc --bad-sectors=zero -e through --media: the FAT sample as an E01 of
# 64-sector chunks, one byte of a compressed chunk flipped (libewf reads
# the chunk as unreadable). Both builds give the same hash file,
# unreadable map and Explained- file, which names the file the chunk lies in.
(cd "$work" && ewfacquire -u -q -c best -b 64 -t bad vfat.raw >/dev/null 2>&1) || { echo "explain_check: ewfacquire failed" >&2; exit 1; }
python3 - "$work/bad.E01" <<'EOF'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.find(b"sectors") + 76 + 40 * 32768
data[at] ^= 1
open(path, "wb").write(data)
EOF
for p in windows linux; do
  cp "$work/bad.E01" "$work/$p/bad.E01"
  check "E01: calc -m -b zero -e by $p" exits 3 "$p" "$p" calc bad.E01 md5 -s 2M -m -b zero -e
done
for f in Hashes-bad.E01-md5.csv Unreadable-bad.E01.csv Explained-Unreadable-bad.E01.csv; do
  check "E01: the same $f" sameFile "$f"
done
check "E01: a file is named" grep -q ',fat32,content,/' "$work/linux/Explained-Unreadable-bad.E01.csv"

# The name reaches the file system library's side as it is.
mv "$work/multiple" "$work/disque-été.dd"
mv "$work/Hashes-multiple-md5.csv" "$work/Hashes-disque-été.dd-md5.csv"
check "a UTF-8 image name: verify -e by windows" exits "$keepSegments" windows windows verify -e ../disque-été.dd \
  ../Hashes-disque-été.dd-md5.csv -d diff-utf8
check "explained as the ASCII name" cmp -s "$work/windows/Explained-diff-utf8.csv" "$work/linux/Explained-diff-multiple.csv"

check_summary
