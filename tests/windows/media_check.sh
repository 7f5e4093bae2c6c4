#!/usr/bin/env bash
# --media in the Windows build (under Wine), with images made on Linux:
# EWF images by ewfacquire (uncompressed, compressed, in several segment
# files) and split raw images by split (after a dot, from 1 and from 0, and
# split's own names without one). quarnel.exe gives each the raw image's
# hash file byte for byte (the Linux build's), verifies the raw image's hash
# file against each with exit 0, with one reader and with a worker per
# core (qemu-img's QCOW2, VMDK, VHD and VHDX images and affconvert's AFF
# images too, a QCOW2 child on its backing file among them; VDI is
# refused), reads an AFF image under a name the ANSI code page spells,
# refuses one it cannot spell and logs an AFF image as the Linux build
# does, reads part names in any case and refuses a later part named first
# and a gap, finds a changed sector across formats, compares the digest
# stored in the E01 (or says that it did not), refuses a set with a segment
# file of another acquisition naming it, reads a damaged chunk as ewfverify
# and ewfexport -w see it, and reads an E01 whose name is not ASCII.
# Usage: media_check.sh WINDOWS_EXE LINUX_BINARY (run with WINEPREFIX set
# and a UTF-8 locale, e.g. LC_ALL=C.UTF-8).
set -uo pipefail

win=$(realpath "$1")
linux=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check_name=media_check
# shellcheck source=check_counts.sh
source "$(dirname "$0")/check_counts.sh"

exits() {  # exits CODE ARGS...: quarnel.exe in $work
  local want=$1
  shift
  (cd "$work${inFolder:-}" && wine "$win" "$@" >"$work/out.txt" 2>&1)
  [ $? -eq "$want" ]
}

# 7 MiB: data, 2 MiB of zeros (stored by EWF as empty chunks), data.
head -c $((7 * 1024 * 1024)) /dev/urandom >"$work/disk.raw"
dd if=/dev/zero of="$work/disk.raw" bs=1M seek=2 count=2 conv=notrunc status=none
(cd "$work" && "$linux" calc disk.raw md5 -s 2M >/dev/null) || { echo "media_check: Linux calc failed" >&2; exit 1; }

forms=(
  "ewfacquire -u -q -c none -t e1 disk.raw|e1.E01"
  "ewfacquire -u -q -c best -t e2 disk.raw|e2.E01"
  "ewfacquire -u -q -c fast -S 1MiB -t e3 disk.raw|e3.E01"
  "split -b 1500000 -d -a 3 --numeric-suffixes=1 disk.raw n.|n.001"
  "split -b 3M disk.raw a.|a.aa"
  "split -b 1500000 -d -a 3 disk.raw U.|U.000"
  "split -b 1500000 disk.raw|xaa"
  "split -b 1500000 -d disk.raw|x00"
  "qemu-img convert -f raw -O qcow2 disk.raw q.qcow2|q.qcow2"
  "qemu-img create -q -f qcow2 -b q.qcow2 -F qcow2 k.qcow2|k.qcow2"
  "qemu-img convert -c -f raw -O qcow2 disk.raw c.qcow2|c.qcow2"
  "qemu-img convert -f raw -O vmdk -o subformat=monolithicSparse disk.raw m.vmdk|m.vmdk"
  "qemu-img convert -f raw -O vmdk -o subformat=streamOptimized disk.raw s.vmdk|s.vmdk"
  "qemu-img convert -f raw -O vmdk -o subformat=twoGbMaxExtentSparse disk.raw t.vmdk|t.vmdk"
  "qemu-img convert -f raw -O vhdx disk.raw x.vhdx|x.vhdx"
  "qemu-img convert -f raw -O vpc -o force_size=on disk.raw v.vhd|v.vhd"
  "affconvert -q -o d.aff disk.raw|d.aff"
  "affconvert -q -L -o l.aff disk.raw|l.aff"
)
for f in "${forms[@]}"; do
  make=${f%|*}
  name=${f#*|}
  (cd "$work" && $make >/dev/null 2>&1) || { echo "media_check: $make failed" >&2; exit 1; }
  for jobs in 1 0; do
    check "calc -m $name -j $jobs" exits 0 calc "$name" md5 -s 2M -m -j "$jobs" -o "$name-$jobs"
    check "$name -j $jobs hashes as the raw image" cmp -s "$work/$name-$jobs-md5.csv" "$work/Hashes-disk.raw-md5.csv"
    check "verify -m $name -j $jobs" exits 0 verify -m "$name" Hashes-disk.raw-md5.csv -j "$jobs"
  done
done

# Names that differ only in case name the same files: A.AA is read as the
# set a.aa, a.ab, ...; u.001 is a later part of U.000.
check "calc -m A.AA" exits 0 calc A.AA md5 -s 2M -m -o upper
check "A.AA hashes as the raw image" cmp -s "$work/upper-md5.csv" "$work/Hashes-disk.raw-md5.csv"
check "a later part named first is refused" exits 255 calc u.001 md5 -s 2M -m -o later
check "in one line" grep -q "error: cannot read u.001 as a disk: it is a later part of the split image u.000; name its first part" "$work/out.txt"
check "and nothing written" test ! -e "$work/later-md5.csv"
mv "$work/xab" "$work/xab.kept"
check "a gap is refused" exits 255 calc xaa md5 -s 2M -m -o gap
check "naming the missing part" grep -q "error: split image xaa has a gap: part xab is missing, but xac exists" "$work/out.txt"
mv "$work/xab.kept" "$work/xab"

# A path with forward slashes, as a script may type it: the segment files
# are found beside the first one.
mkdir -p "$work/sub"
inFolder=/sub check "calc -m ../e3.E01 from a folder below" exits 0 calc ../e3.E01 md5 -s 2M -m -o slashes
check "../e3.E01 hashes as the raw image" cmp -s "$work/sub/slashes-md5.csv" "$work/Hashes-disk.raw-md5.csv"

check "stored md5 compared" exits 0 calc e2.E01 md5 -s 2M -m -w -o whole
check "stored md5 matches" grep -q "^stored md5 matches" "$work/out.txt"

check "without -w" exits 0 calc e2.E01 md5 -s 2M -m -o nowhole
check "the stored md5 is not compared, and the summary says so" \
  grep -q "^stored md5 not compared: the whole image is digested only with -w" "$work/out.txt"

# The fourth segment file of an acquisition of a larger disk, in the set:
# refused before anything is read, named.
head -c $((8 * 1024 * 1024)) /dev/urandom >"$work/larger.raw"
(cd "$work" && mkdir other && cd other && ewfacquire -u -q -c none -S 1MiB -t m ../larger.raw >/dev/null 2>&1 &&
  cd .. && ewfacquire -u -q -c none -S 1MiB -t m disk.raw >/dev/null 2>&1 && cp other/m.E04 m.E04) ||
  { echo "media_check: the mixed set could not be made" >&2; exit 1; }
check "a segment file of another acquisition is refused" exits 255 calc m.E01 md5 -s 2M -m -w
# (libewf for mingw gives its errors no text: the reason is not shown.)
check "naming it" grep -q "cannot read m.E01 as a disk: segment file m.E04 is not of the acquisition of m.E01" "$work/out.txt"
check "before anything is read" test ! -e "$work/Hashes-m.E01-md5.csv.partial"

# A name that is not ASCII reaches libewf whole.
cp "$work/e2.E01" "$work/été-ж.E01"
check "calc -m of a UTF-8 name" exits 0 calc "été-ж.E01" md5 -s 2M -m
check "its hash file" cmp -s "$work/Hashes-été-ж.E01-md5.csv" "$work/Hashes-disk.raw-md5.csv"

# The same case log line as the Linux build's.
check "the VMDK's case log" exits 0 calc s.vmdk md5 -s 2M -m -l case.log -o logged
check "describes it" grep -q "^media: VMDK image (streamOptimized), 1 extent, s.vmdk"$'\r'"\?$" "$work/case.log"

# afflib takes narrow names, in the ANSI code page (1252 under this
# Wine's locale): a name it spells is read, one it cannot is refused
# rather than mapped to a look-alike. The AFF image's case log line is the
# Linux build's.
(cd "$work" && qemu-img convert -f raw -O vdi disk.raw d.vdi) || exit 1
cp "$work/d.aff" "$work/été.aff"
check "calc -m of an AFF name in the code page" exits 0 calc "été.aff" md5 -s 2M -m
check "its hash file" cmp -s "$work/Hashes-été.aff-md5.csv" "$work/Hashes-disk.raw-md5.csv"
cp "$work/d.aff" "$work/ж.aff"
check "an AFF name the code page cannot spell is refused" exits 255 calc "ж.aff" md5 -s 2M -m
check "in one line" grep -qx "Z:.*quarnel.exe: error: cannot read ж.aff as a disk: afflib opens files by names in the ANSI code page (1252), which cannot spell this one; copy the image to a name that it can"$'\r'"\?" "$work/out.txt"
check "and nothing written" test ! -e "$work/Hashes-ж.aff-md5.csv"
(cd "$work" && "$linux" calc d.aff md5 -s 2M -m -q -l linux-aff.log -o linux-aff >/dev/null 2>&1) || exit 1
check "the AFF image's case log" exits 0 calc d.aff md5 -s 2M -m -l aff.log -o logged-aff
check "describes it as the Linux build does" cmp -s <(grep '^media: ' "$work/linux-aff.log") <(grep '^media: ' "$work/aff.log" | tr -d '\r')
check "and a VDI as the Linux build does" exits 255 calc d.vdi md5 -s 2M -m
check "naming it" grep -q "cannot read d.vdi as a disk: it is a VirtualBox VDI image, which this build does not read" "$work/out.txt"

# One changed sector of the raw image, against the E01's hash file.
cp "$work/disk.raw" "$work/changed.raw"
printf 'changed' | dd of="$work/changed.raw" bs=1 seek=$((5 * 1024 * 1024 + 1536)) conv=notrunc status=none
check "the change is found" exits 1 verify changed.raw e3.E01-1-md5.csv -d changed
check "in its segment" grep -qx $'8192,12287\r' "$work/changed.csv"

# A flipped byte inside a compressed chunk of 64 sectors.
(cd "$work" && ewfacquire -u -q -c best -b 64 -t bad disk.raw >/dev/null 2>&1)
python3 - "$work/bad.E01" <<'EOF'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.find(b"sectors") + 76 + 40 * 32768
data[at] ^= 1
open(path, "wb").write(data)
EOF
(cd "$work" && { ewfverify -q bad.E01 >verified.txt 2>&1; ewfexport -u -q -f raw -w -t zeroed bad.E01 >/dev/null 2>&1; })
range=$(sed -n 's/.*at sector(s): \([0-9]*\) - \([0-9]*\) .*/\1,\2/p' "$work/verified.txt")
(cd "$work" && "$linux" calc zeroed.raw md5 -s 2M >/dev/null 2>&1)
check "stop ends the run" exits 255 calc bad.E01 md5 -s 2M -m -o stopped
check "naming the chunk" grep -q "chunk checksum error in sectors ${range/,/-}" "$work/out.txt"
check "zero reads it as zeros" exits 3 calc bad.E01 md5 -s 2M -m -b zero
check "as ewfexport -w does" cmp -s "$work/Hashes-bad.E01-md5.csv" "$work/Hashes-zeroed.raw-md5.csv"
check "and maps its sectors" grep -qx "$range"$'\r' "$work/Unreadable-bad.E01.csv"

check_summary
