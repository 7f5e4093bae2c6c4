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
buildTest="build-essential cmake libssl-dev nlohmann-json3-dev libtsk-dev libewf-dev libgtest-dev man-db groff-base zsh bash mount util-linux
libxml2-utils python3-jsonschema chromium xz-utils sleuthkit forensics-samples-ntfs forensics-samples-ext4 forensics-samples-vfat
forensics-samples-exfat forensics-samples-multiple ewf-tools fuse3 libfuse3-dev"
buildTest=$(echo $buildTest)

asRoot() { env "$fresh" "$@"; }
asUser() {
  if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups env "$fresh" "$@"
  else env "$fresh" "$@"; fi
}

if [ "$(id -u)" -eq 0 ]; then
  out=$(asRoot "$deps" --dry-run build test 2>&1)
  check "root dry run names the apt-get lines" "Installing missing Debian packages: $buildTest
apt-get update
apt-get install -y $buildTest" "$out"
fi
out=$(asUser "$deps" --dry-run build test 2>&1)
check "user dry run prints the sudo line" "Missing Debian packages; install them with:
  sudo apt-get install $buildTest" "$out"
status=0; asUser "$deps" build >/dev/null 2>&1 || status=$?
check "user without dry run stops" 1 "$status"
out=$(asRoot "$deps" --dry-run build build 2>&1 | tail -n 1)
check "a package is named once" "apt-get install -y build-essential cmake libssl-dev nlohmann-json3-dev libtsk-dev libewf-dev" "$out"
status=0; "$deps" --dry-run nonsense >/dev/null 2>&1 || status=$?
check "an unknown group is refused" 2 "$status"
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
