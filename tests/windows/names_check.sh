#!/usr/bin/env bash
# File names and paths as Windows examiners have them, under Wine: names in
# Polish, German, Cyrillic, Japanese and emoji beside look-alike decoys, under
# a Western (1252) and the Japanese (932) code page; paths of over 300
# characters; a drive-relative input; "\\.\" and "\\?\" paths; device names.
# The Windows build runs each command in one folder and the Linux build the
# same command in another: both folders must end up with the same names and
# the same bytes, so the right file was hashed and every output is named
# right.
# Usage: names_check.sh WINDOWS_EXE LINUX_BINARY LOCALE_DIR (WINEPREFIX set).
set -uo pipefail

win=$(realpath "$1")
linux=$(realpath "$2")
locales=$(realpath -m "$3")
work=$(mktemp -d)
drive="$WINEPREFIX/dosdevices/q:"
trap 'rm -rf "$work" "$drive"' EXIT
check_name=names_check
# shellcheck source=check_counts.sh
source "$(dirname "$0")/check_counts.sh"

# Wine takes the code page from the locale's name; the locales are made once
# into the build folder, so that file names reach Wine as UTF-8 everywhere.
for l in en_US ja_JP; do
  if [ ! -d "$locales/$l.UTF-8" ]; then
    mkdir -p "$locales"
    localedef -i "$l" -f UTF-8 "$locales/$l.UTF-8" >/dev/null 2>&1 || { echo "names_check: localedef $l failed" >&2; exit 1; }
  fi
done
export LOCPATH=$locales
locale=en_US.UTF-8

# wrun CODE DIR ARGS...: the Windows build in DIR, exiting with CODE; its
# output goes to DIR.out. lrun: the same with the Linux build.
wrun() {
  local want=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && LC_ALL=$locale wine "$win" "$@" >"$dir.out" 2>&1)
  local code=$?
  [ "$code" -eq "$want" ] || { echo "exit $code, wanted $want: quarnel.exe $*" >&2; cat "$dir.out" >&2; return 1; }
}
lrun() {
  local want=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && "$linux" "$@" >"$dir.out" 2>&1)
  local code=$?
  [ "$code" -eq "$want" ] || { echo "exit $code, wanted $want: quarnel $*" >&2; cat "$dir.out" >&2; return 1; }
}

# both CODE DIR ARGS...: the Windows build in DIR/win with ARGS as typed,
# the Linux build in DIR/linux with every '\' turned into '/'.
both() {
  local want=$1 dir=$2
  shift 2
  wrun "$want" "$dir/win" "$@" && lrun "$want" "$dir/linux" "${@//\\//}"
}

same_trees() { diff -r "$1/win" "$1/linux" >&2; }

names=("Łódź.img" "Prüfung-Straße.img" "Жёсткий-диск.img" "表示-ソフト.img" "証拠-😀.img")
# What best-fit mapping and the code pages would make of the names above.
decoys=("Lódz.img" "Lodz.img" "Prufung-Strasse.img" "示-ソフト.img")
i=0
for n in "${names[@]}" "${decoys[@]}"; do
  head -c $((5000 + i)) /dev/urandom >"$work/$n"
  i=$((i + 1))
done

for locale in en_US.UTF-8 ja_JP.UTF-8; do
  d="$work/$locale"
  console_name=${names[0]}
  [ "$locale" = ja_JP.UTF-8 ] && console_name=${names[3]}
  for n in "${names[@]}"; do
    check "$locale: calc $n" both 0 "$d" calc "..\\..\\$n" md5
    check "$locale: $n in the summary" grep -qF "Input file: ..\\..\\$n." "$d/win.out"
  done
  mkdir -p "$d/win/ソフト" "$d/linux/ソフト"
  check "$locale: -o ソフト\\結果-Ściana-€" both 0 "$d" calc "..\\..\\表示-ソフト.img" sha1 -o 'ソフト\結果-Ściana-€'
  check "$locale: verify Łódź.img" both 0 "$d" verify "..\\..\\Łódź.img" 'Hashes-Łódź.img-md5.csv'
  check "$locale: verify the decoy, -d Żółw-Ж表" both 1 "$d" verify "..\\..\\Lódz.img" 'Hashes-Łódź.img-md5.csv' -d 'Żółw-Ж表'
  check "$locale: same names, same bytes" same_trees "$d"
  # On a console (a pseudo-terminal gives Wine one) the name shows as it is.
  console=$(cd "$d/win" && LC_ALL=$locale script -qec "wine '$win' calc '..\\..\\$console_name' md5" /dev/null 2>&1)
  check "$locale: $console_name on the console" grep -qF "Input file: ..\\..\\$console_name." <<<"$console"
done
locale=en_US.UTF-8

# Over 300 characters: an absolute image path, a relative -o, an absolute
# -d, and the image once more in the "\\?\" form typed by hand.
long="$(printf 'a%.0s' {1..100})/$(printf 'b%.0s' {1..100})/$(printf 'c%.0s' {1..100})"
d="$work/long"
mkdir -p "$d/img/$long" "$d/win/$long" "$d/linux/$long"
cp "$work/Łódź.img" "$d/img/$long/Łódź.img"
img="Z:$(echo "$d/img/$long/Łódź.img" | tr / '\\')"
wdiff="Z:$(echo "$d/win/$long/d" | tr / '\\')"
check "long paths: calc" wrun 0 "$d/win" calc "$img" md5 -o "$long/r"
check "long paths: calc on Linux" lrun 0 "$d/linux" calc "$d/img/$long/Łódź.img" md5 -o "$long/r"
check "long paths: verify \\\\?\\ image" wrun 0 "$d/win" verify "\\\\?\\$img" "$long/r-md5.csv"
check "long paths: verify on Linux" lrun 0 "$d/linux" verify "$d/img/$long/Łódź.img" "$long/r-md5.csv"
check "long paths: verify -d" wrun 1 "$d/win" verify "..\\..\\Lódz.img" "$long/r-md5.csv" -d "$wdiff"
check "long paths: verify -d on Linux" lrun 1 "$d/linux" verify "$work/Lódz.img" "$long/r-md5.csv" -d "$d/linux/$long/d"
check "long paths: same names, same bytes" same_trees "$d"

# A drive-relative input gives no drive to the output names; a "\\.\" -o.
d="$work/drive"
mkdir -p "$work/q/out" "$d/linux/out" "$d/win"
ln -sfn "$work/q" "$drive"
cp "$work/Łódź.img" "$work/q/disk.img"
check "drive-relative: calc Q:disk.img" wrun 0 "$d/win" calc Q:disk.img md5
check "drive-relative: -o \\\\.\\Q:\\out\\x" wrun 0 "$d/win" calc Q:disk.img md5 -o '\\.\Q:\out\x'
mv "$work/q/out" "$d/win/out"
check "drive-relative: on Linux" lrun 0 "$d/linux" calc "$work/q/disk.img" md5
check "drive-relative: -o on Linux" lrun 0 "$d/linux" calc "$work/q/disk.img" md5 -o out/x
check "drive-relative: same names, same bytes" same_trees "$d"

# ".." climbs no higher than the drive: Q:\..\out\y is Q:\out\y.
mkdir -p "$work/q/out"
check "drive root: -o Q:\\..\\out\\y" wrun 0 "$d/win" calc Q:disk.img md5 -o 'Q:\..\out\y'
check "drive root: the file is on Q:" [ -f "$work/q/out/y-md5.csv" ]

# Device names are refused as output names before anything is written.
d="$work/devices"
hashes="..\\..\\$locale\\win\\Hashes-Łódź.img-md5.csv"
for out in "verify $hashes -d NUL" "verify $hashes -d con" "verify $hashes -d COM1.txt" "calc md5 -o CON.txt"; do
  read -r cmd args <<<"$out"
  # shellcheck disable=SC2086  # args are words
  check "device name: $out" wrun 255 "$d/win" "$cmd" "..\\..\\Łódź.img" $args
  check "device name: $out: the message" grep -q "is the device [A-Z0-9]* on Windows, not a file; choose another name.$" "$d/win.out"
  check "device name: $out: nothing written" [ -z "$(ls -A "$d/win")" ]
done

check_summary
