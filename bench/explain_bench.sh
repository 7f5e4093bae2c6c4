#!/usr/bin/env bash
# What verify --explain adds to verify: on Debian's forensics-samples-multiple
# image (250 MB, four partitions) with ten changed 2 MiB ranges, and on a
# 1 GiB ext4 image (files copied in by mkfs.ext4 -d) with one changed range;
# median wall time of both, and the peak memory of both.
# Usage: bench/explain_bench.sh [quarnel binary] [runs]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-5}
dir=$(realpath -m build/bench-data/explain)
mkdir -p "$dir"
cd "$dir"

# shellcheck source=bench/timing.sh
. "$here/timing.sh"

flip() {  # image, byte offset
  printf '\x5a' | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

if [ ! -f multiple.img ]; then
  xz -dc /usr/share/forensics-samples/fs.multiple.xz > multiple.img
fi
if [ ! -f ext4-1g.img ]; then
  echo "making ext4-1g.img (once)" >&2
  rm -rf tree && mkdir tree && cp -r /usr/share/doc tree/ && cp -r /usr/include tree/
  truncate -s 1G ext4-1g.img
  mkfs.ext4 -q -F -d tree ext4-1g.img
fi

# The hash files of the unchanged images, then ten (one) changed bytes.
cp multiple.img m.img && "$bin" calc -s 2M m.img md5 >/dev/null
for sector in 3000 60000 120000 200000 230000 260000 300000 330000 400000 480000; do
  flip m.img $((sector * 512 + 11))
done
cp ext4-1g.img e.img && "$bin" calc -s 2M e.img md5 >/dev/null
flip e.img $((100 * 1024 * 1024 + 11))  # inside the files copied in

# A row: name, target seconds, target MiB, image, hash file.
explainRow() {
  local name=$1 seconds=$2 mib=$3 img=$4 hashes=$5
  local plain explained mp me
  plain=$(median "$bin" verify "$img" "$hashes")
  explained=$(median "$bin" verify -e "$img" "$hashes")
  mp=$(peak "$bin" verify "$img" "$hashes")
  me=$(peak "$bin" verify -e "$img" "$hashes")
  printf "| %-26s | %6.2f s | %6.2f s | %+6.2f s (<= %s) | %6s | %6s | %+6.1f MiB (<= %s) |\n" "$name" "$plain" \
    "$explained" "$(awk -v a="$explained" -v b="$plain" 'BEGIN {print a - b}')" "$seconds" "$mp" "$me" \
    "$(awk -v a="$me" -v b="$mp" 'BEGIN {print a - b}')" "$mib"
}

echo "| image                      | verify   | verify -e | added                 | RSS    | RSS -e | added              |"
echo "|----------------------------|----------|-----------|-----------------------|--------|--------|--------------------|"
explainRow "multiple, 10 ranges" 1 32 m.img Hashes-m.img-md5.csv
explainRow "ext4 1 GiB, 1 range" 0.5 32 e.img Hashes-e.img-md5.csv
