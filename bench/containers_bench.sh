#!/usr/bin/env bash
# Times calc --media over AFF, VMDK, VHD, VHDX and QCOW2 images of 1 GiB in
# the page cache (tmpfs) against calc of the same disk as a raw file, at the
# same --jobs, and qemu-img convert -O raw of each image (the field's own
# reader of those formats; qemu-img cannot write to /dev/null, so to a
# file on the same tmpfs, whose zeros it leaves as holes), with farm-bench.
# Two disks: "mixed" (512 MiB random, 512 MiB zeros: the zeros are
# unallocated, the random data stored uncompressed even where the format
# compresses) and "text" (256 MiB random, 256 MiB base64 text, 512 MiB
# zeros), on which the compressing formats unpack every text cluster.
# Usage: bench/containers_bench.sh [quarnel binary] [runs] [folder on tmpfs]
set -eu
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-3}
top=${3:-/dev/shm/quarnel-containers-bench}

make_images() {  # make_images DIR FORMATS...
  local dir=$1
  shift
  for image in "$@"; do
    [ -f "$dir/$image" ] && continue
    case $image in
      d.qcow2) qemu-img convert -f raw -O qcow2 "$dir/disk.raw" "$dir/$image" ;;
      c.qcow2) qemu-img convert -c -f raw -O qcow2 "$dir/disk.raw" "$dir/$image" ;;
      d.vmdk) qemu-img convert -f raw -O vmdk -o subformat=monolithicSparse "$dir/disk.raw" "$dir/$image" ;;
      s.vmdk) qemu-img convert -f raw -O vmdk -o subformat=streamOptimized "$dir/disk.raw" "$dir/$image" ;;
      d.vhdx) qemu-img convert -f raw -O vhdx "$dir/disk.raw" "$dir/$image" ;;
      d.vhd) qemu-img convert -f raw -O vpc -o force_size=on "$dir/disk.raw" "$dir/$image" ;;
      d.aff) (cd "$dir" && affconvert -q -o d.aff disk.raw) ;;
      # An empty child on d.qcow2: every read goes through to the backing file.
      k.qcow2) qemu-img create -q -f qcow2 -b "$dir/d.qcow2" -F qcow2 "$dir/$image" ;;
    esac
  done
}

bench_set() {  # bench_set DIR FORMATS...
  local dir=$1
  shift
  make_images "$dir" "$@"
  cat "$dir"/* >/dev/null 2>&1 || true
  mkdir -p "$dir/out"
  for jobs in 1 4; do
    for image in "$@"; do
      echo "== $(basename "$dir"): calc --media $image -j $jobs vs calc disk.raw -j $jobs"
      farm-bench -n "$runs" --timeout 900 --vs "$bin calc $dir/disk.raw md5 -s 16M -j $jobs -o $dir/out/raw" -- \
        "$bin" calc "$dir/$image" md5 -s 16M -m -j "$jobs" -o "$dir/out/$image"
    done
  done
  for image in "$@"; do
    [ "$image" = d.aff ] && continue
    echo "== $(basename "$dir"): qemu-img convert -O raw $image"
    farm-bench -n "$runs" --timeout 900 -- qemu-img convert -O raw "$dir/$image" "$dir/out/qemu.raw"
    rm -f "$dir/out/qemu.raw"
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
bench_set "$top/mixed" d.qcow2 c.qcow2 k.qcow2 d.vmdk s.vmdk d.vhdx d.vhd d.aff
bench_set "$top/text" c.qcow2 s.vmdk d.aff
