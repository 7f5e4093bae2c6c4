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
# package's copyright file and version): a link to a cache outside the
# clone, one folder per library, source version and version of this script,
# under $QUARNEL_CACHE (by default ~/.cache/quarnel). A fresh clone on the
# same machine, or a rebuild of quarnel.exe, does not build it again.
set -euo pipefail

name=$1
script=$(realpath "$0")
link=$(realpath -m "$2")/install
[ -L "$link" ] && [ -f "$link/VERSION" ] && cmp -s "$script" "$link/built-by.sh" && exit 0

# The version that the Linux build links (its -dev package's source), so
# both builds read images alike, whatever newer sources apt also knows;
# without that package, the newest source apt knows.
version=$(dpkg-query -W -f '${source:Version}' "$name-dev" 2>/dev/null || true)
if [ -z "$version" ]; then
  version=$(apt-cache showsrc --only-source "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
fi
if [ -z "$version" ]; then
  echo "$name for Windows: apt knows no source package of $name (scripts/deps.sh windows adds the deb-src entries)" >&2
  exit 1
fi
cache=${QUARNEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quarnel}
dir=$cache/$name-windows-$version-$(sha256sum "$script" | cut -c1-12)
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
echo "$name for Windows: apt-get source $name, built into $install"
apt-get source -qq "$name=$version" >../source.log 2>&1 || { cat ../source.log >&2; exit 1; }
src=$(find . -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1)
cd "$src"
run() {  # the step's output goes to a log, shown when it fails
  local log=$dir/$1.log
  shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "$name for Windows: $* failed ($log)" >&2; exit 1; }
}
# Debian's patches touch configure.ac and Makefile.am (for pkg-config and
# the library's own tests, neither of which this build uses): one time
# stamp on every file keeps make from running automake again, which the
# build machine need not have.
find . -type f -exec touch -d @0 {} +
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
cp debian/copyright "$install/copyright"
# The version last: its presence marks a finished install.
cp "$script" "$install/built-by.sh"
dpkg-parsechangelog -S Version >"$install/VERSION"
rm -rf "$dir/source"
publish
echo "$name for Windows: $(cat "$install/VERSION") in $install"
