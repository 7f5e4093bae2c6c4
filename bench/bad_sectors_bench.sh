#!/usr/bin/env bash
# What --bad-sectors=zero costs, over a 1 GiB random file in the page cache,
# median of $runs runs each: on a clean image against the default, and with
# 1,000 bad sectors scattered over it against the same clean image, both
# through the failing-disk shim of the tests (LD_PRELOAD), so that the shim's
# own cost is on both sides.
# Usage: bench/bad_sectors_bench.sh [quarnel binary] [shim library] [runs]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/release/quarnel}")
shim=$(realpath "${2:-build/test/libquarnel_bad_sectors_shim.so}")
runs=${3:-5}
dir=$(realpath -m build/bench-data)
mkdir -p "$dir/badsectors"
img="$dir/image-1g.img"
if [ ! -f "$img" ]; then
  echo "generating $img (once)" >&2
  head -c $((1024 * 1024 * 1024)) /dev/urandom > "$img"
fi
cd "$dir/badsectors"
cat "$img" > /dev/null  # warm the page cache

# shellcheck source=bench/timing.sh
. "$here/timing.sh"

# 1,000 sectors spread evenly over the 2,097,152 of the image, a few of them
# in runs of two.
scattered=$(awk 'BEGIN { for (i = 0; i < 1000; i++) { s = i * 2097 + 1000; printf "%s%d%s", (i ? "," : ""), s, (i % 50 ? "" : "-" s + 1) } }')
failing=(env LD_PRELOAD="$shim" QUARNEL_SHIM_FILE="$img")

nameWidth=44
calc=("$bin" calc "$img" md5 -o "$dir/badsectors/out")
echo "| command (1 GiB, page cache)                  | quarnel   | reference | ratio | target  | peak RSS   |"
echo "|----------------------------------------------|-----------|-----------|-------|---------|------------|"
row "calc md5 -b zero, clean / calc md5" 1.02 "${calc[@]}" -b zero -- "${calc[@]}"
row "calc md5 -b zero, 1,000 bad / clean (shim)" 1.50 \
  "${failing[@]}" QUARNEL_SHIM_SECTORS="$scattered" "${calc[@]}" -b zero -- \
  "${failing[@]}" QUARNEL_SHIM_SECTORS=0:0 "${calc[@]}" -b zero
