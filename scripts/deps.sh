#!/usr/bin/env bash
# The Debian packages quarnel needs, in one place, by group:
#   build    compiler, CMake, OpenSSL's libcrypto, The Sleuth Kit's libtsk,
#            libewf, libxml2 for DFXML hash files
#   test     GoogleTest, the tools the end-to-end tests run, and the sample
#            file systems and sleuthkit tools that check --explain, and
#            libfuse3 for the failing disk under a loop device, and GNU
#            parallel for the recipe of doc/scale.md, and hashdeep, dcfldd and
#            dc3dd, whose piecewise digests verify and compare read
#   bench    Google Benchmark, and time and openssl for the bench scripts
#   windows  the mingw-w64 cross build with libgcrypt and zlib, Wine for its
#            tests, and the deb-src entries that `apt-get source libewf`
#            needs (libewf is built for Windows from Debian's source package)
#   package  what `make package` and its check use
#   fuzz     clang with libFuzzer and the sanitizer runtimes
# Usage: scripts/deps.sh [--dry-run] GROUP...
# Installs what is missing through apt-get when run as root; as another user
# it prints the line to run as root (through sudo, or su where there is no
# sudo) and fails. --dry-run only prints what it
# would run. Nothing is printed when everything is there.
set -euo pipefail

declare -A groups=(
  [build]="build-essential cmake libssl-dev nlohmann-json3-dev libtsk-dev libewf-dev libxml2-dev"
  [test]="libgtest-dev man-db groff-base zsh bash mount util-linux libxml2-utils python3-jsonschema chromium xz-utils sleuthkit forensics-samples-ntfs forensics-samples-ext4 forensics-samples-vfat forensics-samples-exfat forensics-samples-multiple ewf-tools fuse3 libfuse3-dev parallel hashdeep dcfldd dc3dd"
  [bench]="libbenchmark-dev time openssl"
  [windows]="g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev libz-mingw-w64-dev dpkg-dev wine wine64 locales zip"
  [package]="dpkg-dev file lintian man-db"
  [fuzz]="clang libclang-rt-14-dev"
)

dryRun=0
if [ "${1:-}" = "--dry-run" ]; then dryRun=1; shift; fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--dry-run] GROUP... (groups: build test bench windows package fuzz)" >&2
  exit 2
fi

missing=()
for group in "$@"; do
  if [ -z "${groups[$group]+set}" ]; then
    echo "$0: unknown group $group (groups: build test bench windows package fuzz)" >&2
    exit 2
  fi
  for p in ${groups[$group]}; do
    [[ " ${missing[*]} " == *" $p "* ]] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
done
# Source entries: the deb lines of Debian's own list, as deb-src, in a file
# of ours beside it. Both layouts are read: deb822 (sources.list.d/
# debian.sources, Debian 12's default) and the classic sources.list (what
# debootstrap writes). QUARNEL_APT_DIR stands for /etc/apt in the tests.
aptDir=${QUARNEL_APT_DIR:-/etc/apt}
if [ -f "$aptDir/sources.list.d/debian.sources" ]; then
  sourcesFrom=$aptDir/sources.list.d/debian.sources
  sourcesTo=$aptDir/sources.list.d/quarnel-deb-src.sources
  sourcesEdit="sed -n '/^Types:/{s/^Types: .*/Types: deb-src/};p' $sourcesFrom"
else
  sourcesFrom=$aptDir/sources.list
  sourcesTo=$aptDir/sources.list.d/quarnel-deb-src.list
  sourcesEdit="sed -n 's/^deb\\([[:space:]]\\)/deb-src\\1/p' $sourcesFrom"
fi
needSources=0
if [[ " $* " == *" windows "* ]] && command -v apt-get >/dev/null &&
   ! apt-get source --print-uris libewf >/dev/null 2>&1; then
  needSources=1
fi
[ ${#missing[@]} -eq 0 ] && [ $needSources -eq 0 ] && exit 0

if [ $needSources -eq 1 ] && [ ! -f "$sourcesFrom" ]; then
  echo "$0: no Debian package sources to derive deb-src entries from" \
    "($aptDir/sources.list.d/debian.sources or $aptDir/sources.list)" >&2
  exit 1
fi
# The entries as they would be written; nothing when the list has no deb line.
derivedSources() { eval "$sourcesEdit" | grep -q '^\(deb-src\|Types: deb-src\)' && eval "$sourcesEdit"; }
# Written aside and moved into place, so that a failed run leaves no file.
addSources() {
  local aside
  aside=$(mktemp "$sourcesTo.XXXXXX")
  if ! derivedSources >"$aside"; then
    rm -f "$aside"
    echo "$0: $sourcesFrom has no deb entry to derive deb-src entries from" >&2
    return 1
  fi
  chmod 644 "$aside"
  mv "$aside" "$sourcesTo"
}
# The package lists with our entries, or as they were: the entries go again
# when apt cannot read them.
updateWithSources() {
  apt-get update -qq </dev/null >"$1" 2>&1 && return 0
  rm -f "$sourcesTo"
  return 1
}

if [ "$(id -u)" -ne 0 ]; then
  # As root through sudo where there is one; su asks for root's password.
  asRoot() { if command -v sudo >/dev/null; then echo "sudo $1"; else echo "su -c '$1'"; fi; }
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Missing Debian packages; install them with:" >&2
    echo "  $(asRoot "apt-get install ${missing[*]}")" >&2
  fi
  if [ $needSources -eq 1 ]; then
    echo "apt has no deb-src entries for libewf; add them with:" >&2
    echo "  $(asRoot "$sourcesEdit >$sourcesTo && apt-get update")" >&2
  fi
  [ $dryRun -eq 1 ] && exit 0
  exit 1
fi
if [ $needSources -eq 1 ]; then
  if [ $dryRun -eq 1 ]; then
    echo "$sourcesEdit >$sourcesTo"
  else
    addSources || exit 1
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    [ $dryRun -eq 1 ] && { echo "apt-get update"; exit 0; }
    log=$(mktemp "${TMPDIR:-/tmp}/quarnel-apt.XXXXXX")
    updateWithSources "$log" || { tail -n 20 "$log" >&2; echo "apt-get update failed; its output is in $log" >&2; exit 1; }
    rm -f "$log"
    exit 0
  fi
fi
echo "Installing missing Debian packages: ${missing[*]}"
if [ $dryRun -eq 1 ]; then
  echo "apt-get update"
  echo "apt-get install -y ${missing[*]}"
  exit 0
fi
# apt's unpacking chatter goes to a log, shown only when it fails.
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp "${TMPDIR:-/tmp}/quarnel-apt.XXXXXX")
if ! { if [ $needSources -eq 1 ]; then updateWithSources "$log"; else apt-get update -qq </dev/null >"$log" 2>&1; fi &&
       apt-get install -y -qq "${missing[@]}" </dev/null >>"$log" 2>&1; }; then
  tail -n 20 "$log" >&2
  echo "apt-get failed; its whole output is in $log" >&2
  exit 1
fi
rm -f "$log"
echo "Installed."
