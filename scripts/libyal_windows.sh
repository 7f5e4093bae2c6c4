#!/usr/bin/env bash
# One of the libyal container libraries (libewf, libvmdk, libvhdi, libqcow)
# for the Windows build. Debian has no mingw-w64 package of them, so each is
# built from Debian's own source package (`apt-get source NAME`, which needs
# the deb-src entries that `scripts/deps.sh windows` adds) as a static
# library, with zlib from libz-mingw-w64-dev, Windows file calls and wide
# (UTF-16) names. They share one build system: only the library and the
# sub-libraries it is made of (the source's include, common and lib*
# folders) are built; its tools are not.
# Usage: scripts/libyal_windows.sh NAME DIR
# DIR/install is then the install (include/, lib/NAME.a, the source
# package's copyright file and version), cached as
# scripts/windows_library.sh says.
set -euo pipefail
source "$(dirname "$0")/windows_library.sh"

name=$1
libraryLinked "$2"
# The version that the Linux build links (its -dev package's source), so
# both builds read images alike, whatever newer sources apt also knows.
version=$(libraryVersion "$name" "$name-dev")
libraryOpen "$name" "$version"
librarySource "$name" "$version"
# Debian's patches touch configure.ac and Makefile.am (for pkg-config and
# the library's own tests, neither of which this build uses).
sameTimes
# The sources name a few Windows headers with capitals (Synchapi.h), as
# Windows' own file system forgives; mingw ships them in lower case.
mkdir -p "$dir/headers"
for h in Synchapi Processthreadsapi Threadpoolapiset; do
  lower=$(echo "$h" | tr '[:upper:]' '[:lower:]')
  echo "#include <$lower.h>" >"$dir/headers/$h.h"
done
# The library's own folders in the order its Makefile.am builds them.
libraries=$(sed -n '/^SUBDIRS *=/,/^$/p' Makefile.am | tr -d '\\' | tr -s ' \t' '\n' |
  grep -xE 'include|common|lib[a-z0-9]+' | tr '\n' ' ')
# UNICODE makes the system's character wide inside the library: the names
# its _wide functions take reach CreateFileW as they are, not through the
# ANSI code page. Options a library does not have are ignored by its
# configure.
run configure ./configure CPPFLAGS="-DUNICODE -D_UNICODE -I$dir/headers" --host=$host --prefix="$install" --enable-static --disable-shared --disable-nls \
  --enable-winapi=yes --enable-wide-character-type --enable-multi-threading-support \
  --with-zlib=/usr/$host --with-openssl=no --with-libfuse=no --disable-python
run make make -j "${JOBS:-4}" SUBDIRS="$libraries"
run install make install SUBDIRS="include $name"
# Each library carries its own copy of the helpers it is made of (libbfio,
# libcerror, libcdata, ...), each of its own version: only the library's own
# names stay global, so that two of them link into one program without
# clashing, and none calls another's copy of a helper.
# The pointers the compiler keeps to a helper's functions and data sit in
# sections that the linker keeps once per name (.rdata$.refptr.NAME): with
# the same names in two libraries, one library's would point into the
# other's discarded copy. Each library's get names of its own.
ownComdats() {
  local object=$1 args=() section
  while read -r section; do
    local own=".rdata\$.refptr.$name.${section#.rdata\$.refptr.}"
    args+=(--rename-section "$section=$own" --redefine-sym "$section=$own")
  done < <($host-objdump -h "$object" | awk '$2 ~ /^\.rdata\$\.refptr\./ {print $2}')
  [ ${#args[@]} -eq 0 ] || $host-objcopy "${args[@]}" "$object"
}
localiseHelpers() {
  local archive=$install/lib/$name.a objects=$dir/objects
  rm -rf "$objects" && mkdir -p "$objects"
  (cd "$objects" && $host-ar x "$archive") &&
    $host-ld -r -o "$dir/$name-all.o" "$objects"/*.o &&
    $host-objcopy --wildcard --keep-global-symbol="${name}_*" "$dir/$name-all.o" &&
    ownComdats "$dir/$name-all.o" &&
    rm -f "$archive" && $host-ar rcs "$archive" "$dir/$name-all.o" &&
    rm -rf "$objects" "$dir/$name-all.o"
}
run localise localiseHelpers
librarySeal debian/copyright
