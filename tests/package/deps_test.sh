#!/usr/bin/env bash
# The dependency script as a fresh Debian machine sees it: with a
# dpkg-query that knows no installed package, a dry run names every
# package of the groups, as root (the apt-get lines) and as another user
# (the sudo line, and without --dry-run a failure that stops make). Every
# package named is one that apt knows, when apt has package lists.
set -euo pipefail
src=$(realpath "$(dirname "$0")/../..")
scratch=$(mktemp -d)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
# A copy that the unprivileged user can reach wherever the clone lies (a
# folder under /root is closed to it).
deps=$scratch/deps.sh
cp "$src/scripts/deps.sh" "$deps"
chmod 755 "$deps"
failures=0
check() {  # name, expected, actual
  if [ "$2" = "$3" ]; then echo "ok: $1"; else
    echo "FAIL: $1"; diff <(echo "$2") <(echo "$3") || true; failures=$((failures + 1)); fi
}

# A machine with nothing installed.
mkdir "$scratch/bin"
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg-query"
chmod 755 "$scratch/bin/dpkg-query"
fresh="PATH=$scratch/bin:$PATH"
buildTest="build-essential cmake libssl-dev nlohmann-json3-dev libtsk-dev libewf-dev libafflib-dev libvmdk-dev libvhdi-dev
libqcow-dev libxxhash-dev libxml2-dev libgtest-dev man-db groff-base zsh bash mount util-linux
libxml2-utils python3-jsonschema chromium xz-utils sleuthkit forensics-samples-ntfs forensics-samples-ext4 forensics-samples-vfat
forensics-samples-exfat forensics-samples-multiple ewf-tools fuse3 libfuse3-dev qemu-utils afflib-tools parallel python3-rdflib hashdeep dcfldd dc3dd cryptsetup-bin"
buildTest=$(echo $buildTest)

asRoot() { env "$fresh" "$@"; }
asUser() {
  if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups env "$fresh" "$@"
  else env "$fresh" "$@"; fi
}
# The user's line names sudo where the machine has it, su otherwise.
if command -v sudo >/dev/null; then viaRoot() { echo "sudo $1"; }; else viaRoot() { echo "su -c '$1'"; }; fi

if [ "$(id -u)" -eq 0 ]; then
  out=$(asRoot "$deps" --dry-run build test 2>&1)
  check "root dry run names the apt-get lines" "Installing missing Debian packages: $buildTest
apt-get update
apt-get install -y $buildTest" "$out"
fi
out=$(asUser "$deps" --dry-run build test 2>&1)
check "user dry run prints the line to run as root" "Missing Debian packages; install them with:
  $(viaRoot "apt-get install $buildTest")" "$out"
status=0; asUser "$deps" build >/dev/null 2>&1 || status=$?
check "user without dry run stops" 1 "$status"
out=$(asRoot "$deps" --dry-run build build 2>&1 | tail -n 1)
check "a package is named once" "apt-get install -y build-essential cmake libssl-dev nlohmann-json3-dev libtsk-dev libewf-dev libafflib-dev libvmdk-dev libvhdi-dev libqcow-dev libxxhash-dev libxml2-dev" "$out"
status=0; "$deps" --dry-run nonsense >/dev/null 2>&1 || status=$?
check "an unknown group is refused" 2 "$status"

# The deb-src entries for the Windows build, from either layout of Debian's
# package sources, in a scratch apt folder: an apt-get that has no source
# entries yet, whose update fails when told to.
sourcesRun=$scratch/sources
mkdir -p "$sourcesRun/bin"
cat >"$sourcesRun/bin/apt-get" <<'APT'
#!/bin/sh
case "$1" in
  source) exit 100 ;;
  update) [ -e "$QUARNEL_APT_DIR/update-fails" ] && exit 100; exit 0 ;;
esac
exit 0
APT
printf '#!/bin/sh\necho "install ok installed"\n' >"$sourcesRun/bin/dpkg-query"
chmod 755 "$sourcesRun/bin/apt-get" "$sourcesRun/bin/dpkg-query"
withSources() {  # layout, then the command's arguments: runs with a fresh apt folder
  local apt=$sourcesRun/$1
  rm -rf "$apt"; mkdir -p "$apt/sources.list.d"; chmod 755 "$sourcesRun" "$apt" "$apt/sources.list.d"
  case $1 in
    deb822) printf 'Types: deb\n# a mirror\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb\nURIs: http://deb.debian.org/debian-security\nSuites: bookworm-security\nComponents: main\n' \
              >"$apt/sources.list.d/debian.sources" ;;
    classic) printf 'deb http://deb.debian.org/debian bookworm main\n# deb http://example.org/old bookworm main\ndeb [arch=amd64] http://deb.debian.org/debian-security bookworm-security main\n' \
              >"$apt/sources.list" ;;
  esac
  shift
  env PATH="$sourcesRun/bin:$PATH" QUARNEL_APT_DIR="$apt" "$@"
}
listing() { (cd "$1" && find . -type f | LC_ALL=C sort | while read -r f; do echo "== $f"; cat "$f"; done); }
declare -A derived=(
  [deb822]="== ./sources.list.d/quarnel-deb-src.sources
Types: deb-src
# a mirror
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: http://deb.debian.org/debian
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
Suites: trixie
Components: main"
  [classic]="== ./sources.list.d/quarnel-deb-src.list
deb-src http://deb.debian.org/debian bookworm main
deb-src [arch=amd64] http://deb.debian.org/debian-security bookworm-security main
deb-src http://deb.debian.org/debian trixie main"
)
# What an earlier run wrote: Debian 12's entries without the next release's.
declare -A earlier=(
  [deb822]="Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main"
  [classic]="deb-src http://deb.debian.org/debian bookworm main"
)
declare -A ours=([deb822]=quarnel-deb-src.sources [classic]=quarnel-deb-src.list)
if [ "$(id -u)" -eq 0 ]; then
  for layout in deb822 classic; do
    before=$(withSources $layout true; listing "$sourcesRun/$layout")
    status=0; withSources $layout "$deps" windows >/dev/null 2>&1 || status=$?
    after=$(listing "$sourcesRun/$layout")
    check "$layout: the deb-src entries are added" "0
$before
${derived[$layout]}" "$status
$after"
    status=0; out=$(withSources $layout sh -c 'touch "$QUARNEL_APT_DIR/update-fails"; exec "$@"' sh "$deps" windows 2>&1) || status=$?
    rm -f "$sourcesRun/$layout/update-fails"
    check "$layout: a failed update leaves the sources as they were" "1
$before" "$status
$(listing "$sourcesRun/$layout")"
    # An earlier file of ours gains the next release's entry, or stays as
    # it was when apt cannot update with it.
    withEarlier() { echo "${earlier[$layout]}" >"$QUARNEL_APT_DIR/sources.list.d/${ours[$layout]}"; [ -z "${1:-}" ] || touch "$QUARNEL_APT_DIR/update-fails"; }
    status=0; withSources $layout bash -c "$(declare -p earlier ours layout); $(declare -f withEarlier)"'; withEarlier; exec "$@"' sh "$deps" windows >/dev/null 2>&1 || status=$?
    check "$layout: an earlier file of ours gains the next release's entry" "0
$before
${derived[$layout]}" "$status
$(listing "$sourcesRun/$layout")"
    status=0; withSources $layout bash -c "$(declare -p earlier ours layout); $(declare -f withEarlier)"'; withEarlier fail; exec "$@"' sh "$deps" windows >/dev/null 2>&1 || status=$?
    rm -f "$sourcesRun/$layout/update-fails"
    check "$layout: a failed update brings the earlier file back" "1
$before
== ./sources.list.d/${ours[$layout]}
${earlier[$layout]}" "$status
$(listing "$sourcesRun/$layout")"
  done
fi
status=0; out=$(withSources none "$deps" windows 2>&1) || status=$?
check "no package sources: refused, nothing written" "1 0" "$status $(find "$sourcesRun/none" -type f | wc -l)"
status=0; out=$(withSources classic "$deps" --dry-run windows 2>&1) || status=$?
list=$sourcesRun/classic/sources.list
expected="{ sed -n 's/^deb\\([[:space:]]\\)/deb-src\\1/p' $list; sed -nE '/^deb[[:space:]]/{/-security/d;s/^deb([[:space:]]+(\\[[^]]*\\][[:space:]]+)?[^[:space:]]+).*/deb-src\\1 trixie main/p;q}' $list; } >$sourcesRun/classic/sources.list.d/quarnel-deb-src.list"
[ "$(id -u)" -eq 0 ] || expected="apt has no deb-src entries for libewf and sleuthkit/trixie; add them with:
  $(viaRoot "$deps windows")"
[ "$(id -u)" -eq 0 ] && expected="$expected
apt-get update"
check "classic: the dry run names the line that adds the entries" "0
$expected" "$status
$out"
if [ "$(id -u)" -eq 0 ]; then
  status=0; out=$(withSources classic setpriv --reuid=65534 --regid=65534 --clear-groups "$deps" --dry-run windows 2>&1) || status=$?
  check "classic: as another user, the dry run names this script as root" "0
apt has no deb-src entries for libewf and sleuthkit/trixie; add them with:
  $(viaRoot "$deps windows")" "$status
$out"
fi

# With the machine's own dpkg-query: nothing to print once all is there.
if "$deps" build >/dev/null 2>&1; then
  check "nothing printed when all is installed" "" "$("$deps" build 2>&1)"
fi

# Every name is a package apt can install (needs package lists).
if [ -n "$(ls /var/lib/apt/lists/ 2>/dev/null | grep _Packages)" ]; then
  all=$(sed -n 's/^  \[[a-z]*\]="\(.*\)"$/\1/p' "$deps" | tr ' ' '\n' | sort -u)
  unknown=$(for p in $all; do apt-cache show --no-all-versions "$p" >/dev/null 2>&1 || echo "$p"; done)
  check "apt knows every package named ($(echo $all | wc -w))" "" "$unknown"
fi

[ $failures -eq 0 ] && echo "all dependency script checks passed" || { echo "$failures check(s) failed"; exit 1; }
