#!/usr/bin/env bash
# libxml2 for the Windows build (DFXML hash files): a static library built
# from Debian's source package, in the version the Linux build links, with
# the parts quarnel uses only (the xmlReader over a tree and push parser):
# no Python, no iconv (DFXML is UTF-8, which libxml2 reads itself, as it
# does UTF-16 and Latin-1), no zlib, lzma, ICU, HTTP or FTP. Its tools are
# not built.
# Usage: [JOBS=N] scripts/libxml2_windows.sh DIR
# DIR/install is then the install (include/libxml2, lib/libxml2.a, the
# source package's copyright file and version), cached as
# scripts/windows_library.sh says.
set -euo pipefail
source "$(dirname "$0")/windows_library.sh"

libraryLinked "$1"
version=$(libraryVersion libxml2 libxml2-dev)
libraryOpen libxml2 "$version"
librarySource libxml2 "$version"
sameTimes
# UNICODE: the Windows calls its threads make (CreateMutex) are the wide
# ones, as everywhere in quarnel.exe; they take no name.
run configure ./configure CPPFLAGS="-DUNICODE -D_UNICODE" --host=$host --prefix="$install" --enable-static --disable-shared \
  --with-minimum --with-reader --with-tree --with-push --with-threads \
  --without-python --without-iconv --without-icu --without-zlib --without-lzma \
  --without-http --without-ftp --without-modules
run make make -j "${JOBS:-4}" libxml2.la
run install make install-libLTLIBRARIES
run headers make -C include install
librarySeal debian/copyright
