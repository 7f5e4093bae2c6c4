#!/usr/bin/env bash
# Times quarnel calc and verify against openssl dgst over the same 2 GiB file
# in the page cache, side by side, and reports median ratios and peak memory;
# as root also calc of a loop device over that file against the file.
# Usage: bench/commands_bench.sh [quarnel binary] [runs]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/release/quarnel}")
runs=${2:-5}
dir=$(realpath -m build/bench-data)
mkdir -p "$dir/work"
img="$dir/image-2g.img"
if [ ! -f "$img" ]; then
  echo "generating $img (once)" >&2
  head -c $((2 * 1024 * 1024 * 1024)) /dev/urandom > "$img"
fi
cd "$dir/work"
cat "$img" > /dev/null  # warm the page cache

# shellcheck source=bench/timing.sh
. "$here/timing.sh"

"$bin" calc "$img" md5 -o "$dir/work/h" >/dev/null
"$bin" calc "$img" sha256 -o "$dir/work/h" >/dev/null

nameWidth=28

echo "| command (2 GiB, page cache)  | quarnel   | openssl   | ratio | target  | peak RSS   |"
echo "|------------------------------|-----------|-----------|-------|---------|------------|"
row "calc md5 vs dgst -md5" 1.00 "$bin" calc "$img" md5 -- openssl dgst -md5 "$img"
row "calc md5 sha1 vs dgst -md5" 1.05 "$bin" calc "$img" md5 sha1 -- openssl dgst -md5 "$img"
row "calc sha256 sha512 vs -sha512" 1.05 "$bin" calc "$img" sha256 sha512 -- openssl dgst -sha512 "$img"
row "verify md5 vs dgst -md5" 1.00 "$bin" verify "$img" h-md5.csv -- openssl dgst -md5 "$img"
row "verify sha256 vs -sha256" 1.05 "$bin" verify "$img" h-sha256.csv -- openssl dgst -sha256 "$img"

# A loop device over the same file against the file itself (root only):
# the device is read past the page cache straight into quarnel's blocks.
if [ "$(id -u)" = 0 ] && loop=$(losetup -f --show "$img" 2>/dev/null); then
  trap 'losetup -d "$loop"' EXIT
  row "calc md5 loop device vs file" 1.10 "$bin" calc "$loop" md5 -- "$bin" calc "$img" md5
else
  echo "(no loop device row: needs root and loop devices)"
fi
