#!/usr/bin/env bash
# The GNU parallel recipes of doc/scale.md, run as written on this machine
# over a store of three E01 images (one changed after calc) and a fourth
# item without hash files; the joblog's exit codes and the table of
# reports say which is which.
# Usage: scale_test.sh QUARNEL_BINARY
set -uo pipefail
bin=$(realpath "$1")
src=$(realpath "$(dirname "$0")/../..")
for tool in parallel ewfacquire python3; do
  command -v $tool >/dev/null || { echo "scale_test: skipped: no $tool"; exit 0; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {  # name, expected, actual
  if [ "$2" = "$3" ]; then echo "ok: $1"; else
    echo "FAIL: $1"; diff <(echo "$2") <(echo "$3"); failures=$((failures + 1)); fi
}
# The recipe's command from the block after its marker, with the store here.
recipe() { awk -v mark="<!-- recipe: $1 -->" '$0 == mark { on = 1; next } on && /^```/ { if (open++) exit; next } on' \
  "$src/doc/scale.md" | sed "s|/evidence/|$scratch/evidence/|g"; }
acquire() {  # raw image, item folder: disk.E01 there
  mkdir -p "$2" && ewfacquire -u -q -t "$2/disk" -c none -f encase6 "$1" >/dev/null 2>&1 < /dev/null
}

mkdir -p "$scratch/bin" "$scratch/raw"
ln -s "$bin" "$scratch/bin/quarnel"
export PATH="$scratch/bin:$PATH"
for i in 1 2 3; do
  head -c $((3 * 1024 * 1024)) /dev/urandom >"$scratch/raw/$i.dd"
  acquire "$scratch/raw/$i.dd" "$scratch/evidence/case-$i/item-1" || { echo "FAIL: ewfacquire"; exit 1; }
done
echo : >"$scratch/machines"
cd "$scratch"
eval "$(recipe calc)"
calcCodes=$(tail -n +2 calc.joblog | cut -f7 | sort | paste -sd' ')
check "calc: every image fingerprinted" "0 0 0" "$calcCodes"

# Item 2 changed after intake (acquired again from a changed copy); item 4
# came in without hash files.
printf 'X' | dd of="$scratch/raw/2.dd" bs=1 seek=1000000 conv=notrunc status=none
rm -rf "$scratch/evidence/case-2/item-1"/disk.E01
acquire "$scratch/raw/2.dd" "$scratch/evidence/case-2/item-1"
acquire "$scratch/raw/3.dd" "$scratch/evidence/case-4/item-1"
eval "$(recipe verify)"
codes=$(tail -n +2 verify.joblog | awk -F'\t' '{print $9 "=" $7}' | grep -o 'case-[0-9]*.*' |
  sed 's|/item-1.*=| |' | sort | paste -sd',')
check "verify: the joblog's exit codes" "case-1 0,case-2 1,case-3 0,case-4 255" "$codes"
table=$(python3 "$src/scripts/report_table.py" --joblog verify.joblog evidence/*/*/*-verify.json)
check "the table: a header and a line per run" 5 "$(echo "$table" | wc -l)"
check "the table: the changed image and the run without a report" \
"case-1 0 Unchanged: every listed byte was read and matched
case-2 1 Changed: 1 segment differs
case-3 0 Unchanged: every listed byte was read and matched
case-4 255 no report" \
  "$(echo "$table" | tail -n +2 | awk -F'\t' '{
       verdict = $4 ~ /^no report/ ? "no report" : $4
       match($0, /case-[0-9]+/); print substr($0, RSTART, RLENGTH) " " $3 " " verdict }' | sort)"
[ $failures -eq 0 ] && echo "scale_test: passed"
[ $failures -eq 0 ]
