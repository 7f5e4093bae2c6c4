#!/usr/bin/env bash
# Runs calc and then verify on a generated sample image: once on the image
# itself, once on a copy with one changed byte, whose sector must lie in the
# range that the diff file reports.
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

offset=200000000
sector=$((offset / 512))
echo
echo "== Changing one byte of a copy: byte $offset, which lies in sector $sector"
echo "   (sectors are 512 bytes: $offset / 512 = $sector)"
cp sample.img changed.img
# One more than the byte there, so that the byte surely changes.
old=$(od -An -tu1 -j $offset -N 1 changed.img)
printf "\\$(printf %03o $(((old + 1) % 256)))" |
  dd of=changed.img bs=1 seek=$offset conv=notrunc status=none
run verify changed.img Hashes-sample.img-sha1.csv
echo
echo "== Diffs-Hashes-sample.img-sha1.csv (first sector,last sector of each differing segment)"
cat Diffs-Hashes-sample.img-sha1.csv
echo
# Each difference line names the first and last sector of a segment.
while IFS=, read -r first last; do
  last=${last%$'\r'}
  if [ "$first" -le "$sector" ] && [ "$sector" -le "$last" ]; then
    echo "== The changed sector $sector lies in the reported range $first-$last: found"
    exit 0
  fi
done < Diffs-Hashes-sample.img-sha1.csv
echo "== The changed sector $sector is in no reported range: the demo failed"
exit 1
