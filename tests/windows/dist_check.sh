#!/usr/bin/env bash
# The Windows zip as an examiner unpacks it: the exe, its README and
# licences, the documents as text; THIRD-PARTY.txt names each library the
# exe holds with its version and licence file, every licence file it names
# is there and every one there is named; README.txt names every option that
# the exe's help lists, and none that it does not.
# Usage: dist_check.sh ZIP (Wine set up by the caller)
set -uo pipefail
zip=$(realpath "$1")
src=$(realpath "$(dirname "$0")/../..")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "dist_check: FAILED: $*" >&2; failures=$((failures + 1)); }

cd "$scratch" && unzip -q "$zip" || { echo "dist_check: cannot unpack $zip" >&2; exit 1; }
top=$(basename "$zip" .zip)
expected=$({
  printf '%s\n' quarnel.exe README.txt LICENSE.txt THIRD-PARTY.txt doc/report.schema.json
  for f in "$src"/doc/*.md; do echo "doc/$(basename "$f" .md).txt"; done
} | LC_ALL=C sort)
listed=$(cd "$top" && find . -type f ! -path './licences/*' | sed 's|^\./||' | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "files differ: $(diff <(echo "$expected") <(echo "$listed") | grep '^[<>]' | paste -sd' ')"
[ -n "$(ls "$top/licences" 2>/dev/null)" ] || fail "no licences"
# Each library linked into the exe: a heading line with its version, and its
# copyright file.
for lib in libgcrypt libgpg-error libewf libvmdk libvhdi libqcow libxml2 afflib zlib; do
  grep -qE "^$lib [0-9][^ ]* \(" "$top/THIRD-PARTY.txt" || fail "THIRD-PARTY.txt has no versioned entry for $lib"
  [ -s "$top/licences/$lib-copyright.txt" ] || fail "no licences/$lib-copyright.txt"
done
grep -qE "^OpenSSL's libcrypto [0-9][^ ]* \(" "$top/THIRD-PARTY.txt" || fail "THIRD-PARTY.txt has no versioned entry for OpenSSL"
[ -s "$top/licences/openssl-copyright.txt" ] || fail "no licences/openssl-copyright.txt"
grep -q '@[A-Z0-9_]*@' "$top/THIRD-PARTY.txt" && fail "THIRD-PARTY.txt has a version left unfilled"
named=$(grep -oE 'licences/[A-Za-z0-9.-]+\.txt' "$top/THIRD-PARTY.txt" | LC_ALL=C sort -u)
present=$(cd "$top" && find licences -type f | LC_ALL=C sort)
[ "$named" = "$present" ] ||
  fail "licence files differ from those THIRD-PARTY.txt names (< named, > present): $(diff <(echo "$named") <(echo "$present") | grep '^[<>]' | paste -sd' ')"
for f in "$top"/doc/*.txt "$top/README.txt"; do
  grep -q $'\r$' "$f" || fail "$f has no CR LF line ends"
done

# Long options: those the exe's help lists for calc, verify, acquire and
# compare, and those README.txt names.
helpOptions=$(for c in calc verify acquire compare; do wine "$top/quarnel.exe" "$c" --help 2>&1; done |
  grep -oE '^  (-[a-z], |    )--[a-z-]+' | grep -oE -- '--[a-z-]+' | LC_ALL=C sort -u)
readmeOptions=$(sed -n '/^Options/,/^\r*$/p' "$top/README.txt" | tr -d '\r' |
  grep -oE '^  (-[a-z], |    )--[a-z-]+' | grep -oE -- '--[a-z-]+' | LC_ALL=C sort -u)
[ -n "$helpOptions" ] || fail "the exe's help lists no option"
[ "$helpOptions" = "$readmeOptions" ] ||
  fail "README.txt's options differ from --help (< help, > README.txt): $(diff <(echo "$helpOptions") <(echo "$readmeOptions") | grep '^[<>]' | paste -sd' ')"
for code in 0 3 1-254 255; do
  grep -qE "^  $code " "$top/README.txt" || fail "README.txt does not explain exit code $code"
done
[ $failures -eq 0 ] && echo "dist_check: passed"
[ $failures -eq 0 ]
