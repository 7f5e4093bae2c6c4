#!/usr/bin/env bash
# Times calc --media over AFF, VMDK, VHD, VHDX and QCOW2 images of 1 GiB in
# the page cache (tmpfs) against calc of the same disk as a raw file, at the
# same --jobs, and qemu-img convert -O raw of each image to /dev/null (the
# field's own reader of those formats), with farm-bench.
# Usage: bench/containers_bench.sh [quarnel binary] [runs] [folder on tmpfs]
set -eu
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-3}
dir=${3:-/dev/shm/quarnel-containers-bench}
mkdir -p "$dir"
cd "$dir"
if [ ! -f disk.raw ]; then
  echo "generating disk.raw and its containers (once)" >&2
  # Half random, half zeros: a disk with unallocated space, as real ones have.
  { head -c $((512 * 1024 * 1024)) /dev/urandom; head -c $((512 * 1024 * 1024)) /dev/zero; } >disk.raw
  qemu-img convert -f raw -O qcow2 disk.raw d.qcow2
  qemu-img convert -c -f raw -O qcow2 disk.raw c.qcow2
  qemu-img convert -f raw -O vmdk -o subformat=monolithicSparse disk.raw d.vmdk
  qemu-img convert -f raw -O vmdk -o subformat=streamOptimized disk.raw s.vmdk
  qemu-img convert -f raw -O vhdx disk.raw d.vhdx
  qemu-img convert -f raw -O vpc -o force_size=on disk.raw d.vhd
  affconvert -q -o d.aff disk.raw
fi
cat disk.raw d.* c.qcow2 s.vmdk >/dev/null
# The hash files go to a folder of their own on tmpfs as well.
mkdir -p out
for jobs in 1 4; do
  for image in d.qcow2 c.qcow2 d.vmdk s.vmdk d.vhdx d.vhd d.aff; do
    echo "== calc --media $image -j $jobs vs calc disk.raw -j $jobs"
    farm-bench -n "$runs" --timeout 600 --vs "$bin calc $dir/disk.raw md5 -s 16M -j $jobs -o $dir/out/raw" -- \
      "$bin" calc "$dir/$image" md5 -s 16M -m -j "$jobs" -o "$dir/out/$image"
  done
done
for image in d.qcow2 c.qcow2 d.vmdk s.vmdk d.vhdx d.vhd; do
  echo "== qemu-img convert -O raw $image /dev/null"
  farm-bench -n "$runs" --timeout 600 -- qemu-img convert -O raw "$dir/$image" /dev/null
done
