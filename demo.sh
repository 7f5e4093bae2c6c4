#!/usr/bin/env bash
# Runs calc and then verify on a generated sample image: once on the image
# itself, once on a copy with one changed byte.
set -u
bin=$(realpath "${1:-build/release/quarnel}")
dir=build/demo
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1

echo "== Generating a 600 MiB sample image (sample.img)"
head -c $((600 * 1024 * 1024 + 1000)) /dev/urandom > sample.img

run() {
  echo
  echo "\$ quarnel $*"
  "$bin" "$@"
  echo "(exit code $?)"
}

run calc sample.img md5 sha1 -s 64M
echo
echo "== Hashes-sample.img-md5.csv (first lines)"
head -n 3 Hashes-sample.img-md5.csv

run verify sample.img Hashes-sample.img-md5.csv

echo
echo "== Changing one byte at offset 200,000,000 of a copy (sector 390625)"
cp sample.img changed.img
printf 'X' | dd of=changed.img bs=1 seek=200000000 conv=notrunc status=none
run verify changed.img Hashes-sample.img-sha1.csv
echo
echo "== Diffs-Hashes-sample.img-sha1.csv"
cat Diffs-Hashes-sample.img-sha1.csv
