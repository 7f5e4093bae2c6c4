#!/usr/bin/env bash
# The Debian packages quarnel needs, in one place, by group:
#   build    compiler, CMake, OpenSSL's libcrypto, The Sleuth Kit's libtsk,
#            libewf, afflib, libvmdk, libvhdi and libqcow, libxml2 for DFXML
#            hash files
#   test     GoogleTest, the tools the end-to-end tests run, and the sample
#            file systems and sleuthkit tools that check --explain, and
#            libfuse3 for the failing disk under a loop device, qemu-img and
#            affconvert for the container images, GNU parallel for the
#            recipe of doc/scale.md, rdflib for the CASE report's check, and
#            hashdeep, dcfldd and dc3dd, whose piecewise digests verify and
#            compare read
#   bench    Google Benchmark, and time and openssl for the bench scripts
#   windows  the mingw-w64 cross build with libgcrypt and zlib, Wine for its
#            tests, and the deb-src entries that `apt-get source libewf`
#            and `apt-get source sleuthkit/trixie` need (libewf, libvmdk,
#            libvhdi, libqcow and The Sleuth Kit are built for Windows from
#            Debian's source packages)
#   package  what `make package` and its check use
#   fuzz     clang with libFuzzer and the sanitizer runtimes
# Usage: scripts/deps.sh [--dry-run] GROUP...
# Installs what is missing through apt-get when run as root; as another user
# it prints the line to run as root (through sudo, or su where there is no
# sudo) and fails. --dry-run only prints what it
# would run. Nothing is printed when everything is there.
set -euo pipefail

declare -A groups=(
  [build]="build-essential cmake libssl-dev nlohmann-json3-dev libtsk-dev libewf-dev libafflib-dev libvmdk-dev libvhdi-dev libqcow-dev libxxhash-dev libxml2-dev"
  [test]="libgtest-dev man-db groff-base zsh bash mount util-linux libxml2-utils python3-jsonschema chromium xz-utils sleuthkit forensics-samples-ntfs forensics-samples-ext4 forensics-samples-vfat forensics-samples-exfat forensics-samples-multiple ewf-tools fuse3 libfuse3-dev qemu-utils afflib-tools parallel python3-rdflib hashdeep dcfldd dc3dd cryptsetup-bin"
  [bench]="libbenchmark-dev time openssl"
  [windows]="g++-mingw-w64-x86-64-posix libxxhash-dev libgcrypt-mingw-w64-dev libz-mingw-w64-dev dpkg-dev autoconf automake libtool wine wine64 locales zip"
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
# of ours beside it, and one deb-src entry for the next release on the
# same archive, for The Sleuth Kit's source (Debian 12's is no longer
# served). Only source entries: the machine's binary packages keep coming
# from its own release. Both layouts are read: deb822 (sources.list.d/
# debian.sources, Debian 12's default) and the classic sources.list (what
# debootstrap writes). QUARNEL_APT_DIR stands for /etc/apt in the tests.
aptDir=${QUARNEL_APT_DIR:-/etc/apt}
nextRelease=trixie
if [ -f "$aptDir/sources.list.d/debian.sources" ]; then
  sourcesFrom=$aptDir/sources.list.d/debian.sources
  sourcesTo=$aptDir/sources.list.d/quarnel-deb-src.sources
  # The first stanza of the main archive (not the security one) gives the
  # next release's entry its address and key.
  sourcesEdit="{ sed -n '/^Types:/{s/^Types: .*/Types: deb-src/};p' $sourcesFrom; awk -v RS= -v release=$nextRelease '/Types:[^\n]*deb/ && !/-security/ {print \"\"; print \"Types: deb-src\"; n = split(\$0, l, \"\n\"); for (i = 1; i <= n; i++) { if (l[i] !~ /^[ \t#]/) keep = l[i] ~ /^(URIs|Signed-By|Architectures):/; if (keep && l[i] !~ /^#/) print l[i] } print \"Suites: \" release; print \"Components: main\"; exit}' $sourcesFrom; }"
else
  sourcesFrom=$aptDir/sources.list
  sourcesTo=$aptDir/sources.list.d/quarnel-deb-src.list
  sourcesEdit="{ sed -n 's/^deb\([[:space:]]\)/deb-src\1/p' $sourcesFrom; sed -nE '/^deb[[:space:]]/{/-security/d;s/^deb([[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+).*/deb-src\1 $nextRelease main/p;q}' $sourcesFrom; }"
fi
# Whether apt has read the source index of the next release.
nextReleaseIndexed() {
  local index
  index=$(apt-get indextargets --format '$(FILENAME)' 'Created-By: Sources' "Release: $nextRelease" 2>/dev/null | head -n 1)
  [ -n "$index" ] && [ -f "$index" ]
}
needSources=0
if [[ " $* " == *" windows "* ]] && command -v apt-get >/dev/null &&
   ! { apt-get source --print-uris libewf >/dev/null 2>&1 && nextReleaseIndexed; }; then
  needSources=1
fi
[ ${#missing[@]} -eq 0 ] && [ $needSources -eq 0 ] && exit 0

if [ $needSources -eq 1 ] && [ ! -f "$sourcesFrom" ]; then
  echo "$0: no Debian package sources to derive deb-src entries from" \
    "($aptDir/sources.list.d/debian.sources or $aptDir/sources.list)" >&2
  exit 1
fi
# The entries as they would be written; nothing when the list has no deb line.
derivedSources() {
  local entries
  entries=$(eval "$sourcesEdit") && grep -q '^\(deb-src\|Types: deb-src\)' <<<"$entries" && printf '%s\n' "$entries"
}
# Written aside and moved into place, so that a failed run leaves no file;
# an earlier file of ours (from before the next release's entry) is kept
# aside until apt has read the new one.
previousSources=
addSources() {
  local aside
  aside=$(mktemp "$sourcesTo.XXXXXX")
  if ! derivedSources >"$aside"; then
    rm -f "$aside"
    echo "$0: $sourcesFrom has no deb entry to derive deb-src entries from" >&2
    return 1
  fi
  chmod 644 "$aside"
  if [ -f "$sourcesTo" ]; then
    previousSources=$(mktemp "${TMPDIR:-/tmp}/quarnel-sources.XXXXXX")
    cp -p "$sourcesTo" "$previousSources"
  fi
  mv "$aside" "$sourcesTo"
}
# The package lists with our entries, or as they were: the entries go again
# (or the earlier ones come back) when apt cannot read them.
updateWithSources() {
  if apt-get update -qq </dev/null >"$1" 2>&1; then
    [ -z "$previousSources" ] || rm -f "$previousSources"
    return 0
  fi
  if [ -n "$previousSources" ]; then mv "$previousSources" "$sourcesTo"; else rm -f "$sourcesTo"; fi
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
    # This script as root writes them (the edit as one line would need a
    # root shell for its redirection).
    echo "apt has no deb-src entries for libewf and sleuthkit/$nextRelease; add them with:" >&2
    echo "  $(asRoot "$0 windows")" >&2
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
