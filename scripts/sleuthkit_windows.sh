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
# package's copyright file and version), cached as
# scripts/windows_library.sh says.
set -euo pipefail
source "$(dirname "$0")/windows_library.sh"

libraryLinked "$1"
version=$(libraryVersion sleuthkit)
libraryOpen sleuthkit "$version"
librarySource sleuthkit "$version"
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
librarySeal debian/copyright
