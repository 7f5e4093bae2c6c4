#!/usr/bin/env bash
# libewf for the Windows build. Debian has no mingw-w64 package of it, so it
# is built from Debian's own source package (`apt-get source libewf`, which
# needs the deb-src entries that `scripts/deps.sh windows` adds) as a static
# library, with zlib from libz-mingw-w64-dev, Windows file calls and wide
# (UTF-16) names. Only the library and the libraries it is made of are
# built; its tools are not.
# Usage: scripts/libewf_windows.sh DIR
# DIR/install is then the install (include/, lib/libewf.a, the source
# package's copyright file and version): a link to a cache outside the
# clone, one folder per source version and version of this script, under
# $QUARNEL_CACHE (by default ~/.cache/quarnel). A fresh clone on the same
# machine, or a rebuild of quarnel.exe, does not build libewf again.
set -euo pipefail

script=$(realpath "$0")
link=$(realpath -m "$1")/install
[ -L "$link" ] && [ -f "$link/VERSION" ] && cmp -s "$script" "$link/built-by.sh" && exit 0

# The source of the libewf the Linux build links (libewf-dev), so that both
# builds read with the same library; the newest apt knows where it is not
# installed. Other releases' source entries (scripts/deps.sh adds one for
# sleuthkit) must not choose it.
known=$(apt-cache showsrc --only-source libewf 2>/dev/null | sed -n 's/^Version: //p' | sort -V)
version=$(dpkg-query -W -f='${source:Version}' libewf-dev 2>/dev/null || true)
grep -qxF -- "$version" <<<"$known" || version=$(tail -n 1 <<<"$known")
if [ -z "$version" ]; then
  echo "libewf for Windows: apt knows no source package of libewf (scripts/deps.sh windows adds the deb-src entries)" >&2
  exit 1
fi
cache=${QUARNEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quarnel}
dir=$cache/libewf-windows-$version-$(sha256sum "$script" | cut -c1-12)
install=$dir/install
publish() { mkdir -p "$(dirname "$link")"; ln -sfn "$install" "$link"; }
mkdir -p "$cache"
# One build at a time per cache; a second one waits and takes the first's.
exec 9>"$dir.lock"
flock 9
if [ -f "$install/VERSION" ] && cmp -s "$script" "$install/built-by.sh"; then
  publish
  exit 0
fi

host=x86_64-w64-mingw32
libraries="include common libcerror libcthreads libcdata libclocale libcnotify libcsplit libuna libcfile
libcpath libbfio libfcache libfdata libfvalue libmfdata libewf"

rm -rf "$dir"
mkdir -p "$dir/source"
cd "$dir/source"
echo "libewf for Windows: apt-get source libewf=$version, built into $install"
apt-get source -qq "libewf=$version" >../source.log 2>&1 || { cat ../source.log >&2; exit 1; }
src=$(find . -mindepth 1 -maxdepth 1 -type d -name 'libewf-*' | head -n 1)
cd "$src"
run() {  # the step's output goes to a log, shown when it fails
  local log=$dir/$1.log
  shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "libewf for Windows: $* failed ($log)" >&2; exit 1; }
}
# UNICODE makes the system's character wide inside libewf: the names its
# _wide functions take reach CreateFileW as they are, not through the ANSI
# code page.
run configure ./configure CPPFLAGS="-DUNICODE -D_UNICODE" --host=$host --prefix="$install" --enable-static --disable-shared --disable-nls \
  --enable-winapi=yes --enable-wide-character-type --enable-multi-threading-support \
  --with-zlib=/usr/$host --with-openssl=no --with-libfuse=no --disable-python
# shellcheck disable=SC2086 # the list is words
run make make -j "$(nproc)" SUBDIRS="$(echo $libraries)"
run install make install SUBDIRS="include libewf"
cp debian/copyright "$install/copyright"
# The version last: its presence marks a finished install.
cp "$script" "$install/built-by.sh"
dpkg-parsechangelog -S Version >"$install/VERSION"
rm -rf "$dir/source"
publish
echo "libewf for Windows: $(cat "$install/VERSION") in $install"
