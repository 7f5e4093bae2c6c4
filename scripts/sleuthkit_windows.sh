#!/usr/bin/env bash
# The Sleuth Kit's library (libtsk) for the Windows build. Debian has no
# mingw-w64 package of it, so it is built from Debian's own source package
# as a static library. Debian 12's source is no longer served, the next
# release's is: `scripts/deps.sh windows` adds a deb-src entry for that
# release (source only, the machine's binary packages stay as they are) and
# this script takes the newest source version apt knows. Only the library
# is built, without the optional image formats (quarnel hands it the image
# through its own reader); its tools are not.
# Usage: [JOBS=N] scripts/sleuthkit_windows.sh DIR (N parallel compiles, by
# default one a core)
# DIR/install is then the install (include/tsk, lib/libtsk.a, the source
# package's copyright file and version): a link to a cache outside the
# clone, one folder per source version and version of this script, under
# $QUARNEL_CACHE (by default ~/.cache/quarnel). A fresh clone on the same
# machine, or a rebuild of quarnel.exe, does not build libtsk again.
set -euo pipefail

script=$(realpath "$0")
link=$(realpath -m "$1")/install
[ -L "$link" ] && [ -f "$link/VERSION" ] && cmp -s "$script" "$link/built-by.sh" && exit 0

version=$(apt-cache showsrc --only-source sleuthkit 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
if [ -z "$version" ]; then
  echo "libtsk for Windows: apt knows no source package of sleuthkit (scripts/deps.sh windows adds the deb-src entries)" >&2
  exit 1
fi
cache=${QUARNEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quarnel}
dir=$cache/sleuthkit-windows-$version-$(sha256sum "$script" | cut -c1-12)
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

rm -rf "$dir"
mkdir -p "$dir/source"
cd "$dir/source"
echo "libtsk for Windows: apt-get source sleuthkit=$version, built into $install"
apt-get source -qq "sleuthkit=$version" >../source.log 2>&1 || { cat ../source.log >&2; exit 1; }
src=$(find . -mindepth 1 -maxdepth 1 -type d -name 'sleuthkit-*' | head -n 1)
cd "$src"
run() {  # the step's output goes to a log, shown when it fails
  local log=$dir/$1.log
  shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "libtsk for Windows: $* failed ($log)" >&2; exit 1; }
}
# The source package has no configure script; Debian's build makes it the
# same way.
run autoreconf autoreconf -fi
# One file includes the system header as <Windows.h>; mingw's is windows.h.
mkdir -p "$dir/wrap"
echo '#include <windows.h>' >"$dir/wrap/Windows.h"
# The posix thread model: the default one has no std::mutex. Only the
# library's tools need a regex library, which mingw lacks. One folder builds
# with -Werror, and mingw's stdio already declares what it warns about.
# pkg-config sees the mingw-w64 packages only, not the machine's own.
PKG_CONFIG_LIBDIR=/usr/$host/lib/pkgconfig run configure ./configure --host=$host --prefix="$install" --enable-static --disable-shared \
  CC=$host-gcc-posix CXX=$host-g++-posix CPPFLAGS="-I$dir/wrap" CXXFLAGS="-O2 -Wno-error" \
  ac_cv_search_regexec="none required" \
  --disable-java --disable-cppunit --without-afflib --without-zlib \
  --without-libbfio --without-libewf --without-libvhdi --without-libvmdk --without-libvslvm
run make make -j "${JOBS:-$(nproc)}" -C tsk
run install make -C tsk install
run headers make install-nobase_includeHEADERS
cp debian/copyright "$install/copyright"
# The version last: its presence marks a finished install.
cp "$script" "$install/built-by.sh"
dpkg-parsechangelog -S Version >"$install/VERSION"
rm -rf "$dir/source"
publish
echo "libtsk for Windows: $(cat "$install/VERSION") in $install"
