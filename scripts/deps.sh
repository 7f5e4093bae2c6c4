#!/usr/bin/env bash
# The Debian packages quarnel needs, in one place, by group:
#   build    compiler, CMake, OpenSSL's libcrypto, The Sleuth Kit's libtsk,
#            libewf
#   test     GoogleTest, the tools the end-to-end tests run, and the sample
#            file systems and sleuthkit tools that check --explain, and
#            libfuse3 for the failing disk under a loop device
#   bench    Google Benchmark, and time and openssl for the bench scripts
#   windows  the mingw-w64 cross build with libgcrypt and zlib, Wine for its
#            tests, and the deb-src entries that `apt-get source libewf`
#            needs (libewf is built for Windows from Debian's source package)
#   package  what `make package` and its check use
#   fuzz     clang with libFuzzer and the sanitizer runtimes
# Usage: scripts/deps.sh [--dry-run] GROUP...
# Installs what is missing through apt-get when run as root; as another user
# it prints the sudo line to run and fails. --dry-run only prints what it
# would run. Nothing is printed when everything is there.
set -euo pipefail

declare -A groups=(
  [build]="build-essential cmake libssl-dev nlohmann-json3-dev libtsk-dev libewf-dev"
  [test]="libgtest-dev man-db groff-base zsh bash mount util-linux libxml2-utils python3-jsonschema chromium xz-utils sleuthkit forensics-samples-ntfs forensics-samples-ext4 forensics-samples-vfat forensics-samples-exfat forensics-samples-multiple ewf-tools fuse3 libfuse3-dev"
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
# Source entries: the deb lines of Debian's own list, as deb-src.
sourcesFrom=/etc/apt/sources.list.d/debian.sources
sourcesTo=/etc/apt/sources.list.d/quarnel-deb-src.sources
needSources=0
if [[ " $* " == *" windows "* ]] && command -v apt-get >/dev/null &&
   ! apt-get source --print-uris libewf >/dev/null 2>&1; then
  needSources=1
fi
addSources() {
  sed 's/^Types: deb$/Types: deb-src/' "$sourcesFrom" >"$sourcesTo"
}
[ ${#missing[@]} -eq 0 ] && [ $needSources -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Missing Debian packages; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
  fi
  if [ $needSources -eq 1 ]; then
    echo "apt has no deb-src entries for libewf; add them with:" >&2
    echo "  sed 's/^Types: deb\$/Types: deb-src/' $sourcesFrom | sudo tee $sourcesTo && sudo apt-get update" >&2
  fi
  [ $dryRun -eq 1 ] && exit 0
  exit 1
fi
if [ $needSources -eq 1 ]; then
  if [ $dryRun -eq 1 ]; then
    echo "sed 's/^Types: deb\$/Types: deb-src/' $sourcesFrom >$sourcesTo"
  else
    addSources
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    [ $dryRun -eq 1 ] && { echo "apt-get update"; exit 0; }
    apt-get update -qq </dev/null >/dev/null 2>&1 || { echo "apt-get update failed" >&2; exit 1; }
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
if ! { apt-get update -qq && apt-get install -y -qq "${missing[@]}"; } </dev/null >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "apt-get failed; its whole output is in $log" >&2
  exit 1
fi
rm -f "$log"
echo "Installed."
