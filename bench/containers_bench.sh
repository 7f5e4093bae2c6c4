#!/usr/bin/env bash
# Times calc --media over AFF, VMDK, VHD, VHDX and QCOW2 images of 1 GiB in
# the page cache (tmpfs) against calc of the same disk as a raw file, at the
# same --jobs, and qemu-img convert -O raw of each image (the field's own
# reader of those formats; qemu-img cannot write to /dev/null, so to a
# file on the same tmpfs, whose zeros it leaves as holes), or affcat of the
# AFF image to /dev/null, the pairs run in turn (bench/timing.sh). Each
# pair's hash files are compared byte for byte.
# Two disks: "mixed" (512 MiB random, 512 MiB zeros: the zeros are
# unallocated, the random data stored uncompressed even where the format
# compresses) and "text" (256 MiB random, 256 MiB base64 text, 512 MiB
# zeros), on which the compressing formats unpack every text cluster.
# Usage: bench/containers_bench.sh [quarnel binary] [runs] [folder]
# MIXED_IMAGES="d.qcow x.vhd" times only those images of the "mixed" disk.
# The folder is a memory file system by default; on a shared machine whose
# memory is short, a folder on disk serves as well once its files are in
# the page cache (the script reads each image before its runs).
set -eu
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-3}
top=${3:-/dev/shm/quarnel-containers-bench}
. "$(dirname "$0")/timing.sh"

make_image() {  # make_image DIR IMAGE
  local dir=$1 image=$2
  [ -f "$dir/$image" ] && return
  case $image in
    d.qcow2) qemu-img convert -f raw -O qcow2 "$dir/disk.raw" "$dir/$image" ;;
    c.qcow2) qemu-img convert -c -f raw -O qcow2 "$dir/disk.raw" "$dir/$image" ;;
    d.vmdk) qemu-img convert -f raw -O vmdk -o subformat=monolithicSparse "$dir/disk.raw" "$dir/$image" ;;
    s.vmdk) qemu-img convert -f raw -O vmdk -o subformat=streamOptimized "$dir/disk.raw" "$dir/$image" ;;
    d.vhdx) qemu-img convert -f raw -O vhdx "$dir/disk.raw" "$dir/$image" ;;
    d.vhd) qemu-img convert -f raw -O vpc -o force_size=on "$dir/disk.raw" "$dir/$image" ;;
    x.vhd) qemu-img convert -f raw -O vpc -o subformat=fixed,force_size=on "$dir/disk.raw" "$dir/$image" ;;
    d.qcow) qemu-img convert -f raw -O qcow "$dir/disk.raw" "$dir/$image" ;;
    d.aff) (cd "$dir" && affconvert -q -o d.aff disk.raw) ;;
    # An empty child on d.qcow2: every read goes through to the backing file.
    k.qcow2) make_image "$dir" d.qcow2
      qemu-img create -q -f qcow2 -b "$dir/d.qcow2" -F qcow2 "$dir/$image" ;;
  esac
}

# Each image is made before its runs and removed after them (k.qcow2 with
# its backing file), so that the memory file system holds the raw disk and
# one image at a time.
bench_set() {  # bench_set DIR FORMATS...
  local dir=$1
  shift
  mkdir -p "$dir/out"
  for image in "$@"; do
    make_image "$dir" "$image"
    cat "$dir"/* >/dev/null 2>&1 || true
    for jobs in 1 4; do
      echo "== $(basename "$dir"): calc --media $image -j $jobs vs calc disk.raw -j $jobs"
      pairs "'$bin' calc '$dir/$image' md5 -s 16M -m -j $jobs -o '$dir/out/$image'" \
        "'$bin' calc '$dir/disk.raw' md5 -s 16M -j $jobs -o '$dir/out/raw'"
      cmp "$dir/out/raw-md5.csv" "$dir/out/$image-md5.csv" || echo "!! $image -j $jobs: the hash files differ"
    done
    if [ "$image" = d.aff ]; then
      # qemu-img reads no AFF: afflib's own reader, one pass to /dev/null.
      echo "== $(basename "$dir"): affcat $image"
      alone "exec affcat '$dir/$image' >/dev/null"
    else
      echo "== $(basename "$dir"): qemu-img convert -O raw $image"
      alone "exec qemu-img convert -O raw '$dir/$image' '$dir/out/qemu.raw'"
      rm -f "$dir/out/qemu.raw"
    fi
    rm -f "$dir/$image" "$dir/out/$image-md5.csv"
    if [ "$image" = k.qcow2 ]; then rm -f "$dir/d.qcow2"; fi
  done
}

mkdir -p "$top/mixed" "$top/text"
if [ ! -f "$top/mixed/disk.raw" ]; then
  { head -c $((512 * 1024 * 1024)) /dev/urandom; head -c $((512 * 1024 * 1024)) /dev/zero; } >"$top/mixed/disk.raw"
fi
if [ ! -f "$top/text/disk.raw" ]; then
  { head -c $((256 * 1024 * 1024)) /dev/urandom; head -c $((192 * 1024 * 1024)) /dev/urandom | base64 -w 0 | head -c $((256 * 1024 * 1024));
    head -c $((512 * 1024 * 1024)) /dev/zero; } >"$top/text/disk.raw"
fi
bench_set "$top/mixed" ${MIXED_IMAGES:-d.qcow2 c.qcow2 k.qcow2 d.qcow d.vmdk s.vmdk d.vhdx d.vhd x.vhd d.aff}
[ -n "${MIXED_IMAGES:-}" ] && exit 0
bench_set "$top/text" c.qcow2 s.vmdk d.aff
