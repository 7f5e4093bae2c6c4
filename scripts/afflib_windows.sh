#!/usr/bin/env bash
# afflib for the Windows build (AFF images, --media): a static library
# built from Debian's source package, the newest apt serves (Debian 12's
# 3.7.20 is listed but no longer served), with libcrypto from
# scripts/openssl_windows.sh and zlib from libz-mingw-w64-dev. Only the
# library (with the LZMA code it carries) is built: not its tools, tests,
# Python module, FUSE, QEMU or S3 parts.
# Usage: [JOBS=N] scripts/afflib_windows.sh OPENSSL_INSTALL DIR
# DIR/install is then the install (include/afflib, lib/libafflib.a, the
# source package's copyright file and version), cached as
# scripts/windows_library.sh says; the cache key holds the libcrypto
# version it was configured against.
set -euo pipefail
source "$(dirname "$0")/windows_library.sh"

openssl=$(realpath "$1")
# A link made over another libcrypto is built again.
cmp -s "$openssl/VERSION" "$(realpath -m "$2")/install/openssl-VERSION" && libraryLinked "$2"
link=$(realpath -m "$2")/install
version=$(libraryVersion afflib)
libraryOpen afflib "$version+openssl$(cat "$openssl/VERSION")"
librarySource afflib "$version"
# The source package has no configure script; Debian's build makes it the
# same way.
run autoreconf autoreconf -fi
# libcrypto's own needs on Windows (its mingw64 target's libraries); readline
# and libmd are the tools' and older systems', not looked for. NOCRYPT keeps
# windows.h from bringing in wincrypt.h, whose macros (X509_NAME, ...) clash
# with OpenSSL's names; what includes afflib.h needs it too. The LZMA code's
# case helpers cast a character through a pointer as 32-bit Windows allowed
# (the value survives); -fpermissive lets GCC take that.
run configure ./configure --host=$host --prefix="$install" --enable-static --disable-shared \
  CPPFLAGS="-DNOCRYPT -I$openssl/include" CXXFLAGS="-O2 -fpermissive" CFLAGS="-O2" LDFLAGS="-L$openssl/lib" LIBS="-lws2_32 -lgdi32 -lcrypt32" \
  ac_cv_lib_readline_readline=no ac_cv_lib_md_MD5=no \
  --disable-fuse --disable-qemu --disable-s3 --disable-python --without-curl --without-expat
run make make -C lib -j "${JOBS:-4}" libafflib.la
run install make -C lib install-libLTLIBRARIES
run headers make install-pkgincludeHEADERS
cp "$openssl/VERSION" "$install/openssl-VERSION"
librarySeal debian/copyright
