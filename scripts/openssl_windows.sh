#!/usr/bin/env bash
# OpenSSL's libcrypto for the Windows build, which afflib needs for its
# digests and AES (quarnel.exe's own digests come from libgcrypt): a static
# library built from Debian's source package, in the version the Linux
# build links when apt still serves its source, else the newest of the same
# release series. Only libcrypto, in C (no assembly), without its tools,
# tests, engines, loadable modules or sockets, and
# without reading a configuration file of the machine's (no-autoload-config).
# Usage: [JOBS=N] scripts/openssl_windows.sh DIR
# DIR/install is then the install (include/openssl, lib/libcrypto.a, the
# source package's copyright file and version), cached as
# scripts/windows_library.sh says.
set -euo pipefail
source "$(dirname "$0")/windows_library.sh"

libraryLinked "$1"
version=$(libraryVersion openssl libssl-dev)
libraryOpen openssl "$version"
librarySource openssl "$version"
# UNICODE: the Windows calls libcrypto makes are the wide ones (its file
# names reach _wfopen from UTF-8 in any case).
run configure ./Configure mingw64 --cross-compile-prefix=$host- --prefix="$install" --libdir=lib \
  -DUNICODE -D_UNICODE \
  no-shared no-asm no-tests no-module no-dso no-engine no-sock no-autoload-config \
  no-ui-console no-legacy
run generated make build_generated
run make make -j "${JOBS:-4}" libcrypto.a
mkdir -p "$install/lib" "$install/include"
cp libcrypto.a "$install/lib/"
cp -r include/openssl "$install/include/"
librarySeal debian/copyright
