# What the scripts that build a library for the Windows build share (it is
# sourced, not run): Debian has no mingw-w64 package of these libraries, so
# each is built from Debian's own source package (`apt-get source`, which
# needs the deb-src entries that `scripts/deps.sh windows` adds) as a static
# library, once per machine. The install is a folder of a cache outside the
# clone, under $QUARNEL_CACHE (by default ~/.cache/quarnel), one folder per
# library, source version and version of its script and of this file;
# DIR/install links to it. A fresh clone on the same machine, or a rebuild of
# quarnel.exe, does not build the library again.
#
# A script calls, in this order:
#   libraryLinked DIR            ends the script when DIR/install is current
#   libraryVersion PACKAGE [DEV] the source version to build
#   libraryOpen LABEL VERSION    ends the script when the cache holds it;
#                                else, under the cache's lock, $dir is empty
#   librarySource PACKAGE VERSION  unpacks the source and enters it
#   run STEP COMMAND...          each build step, its output in a log
#   librarySeal COPYRIGHT        marks the install finished and links it
# and installs into $install; $host is the mingw-w64 target.
host=x86_64-w64-mingw32
script=$(realpath "$0")
helper=$(realpath "${BASH_SOURCE[0]}")
libraryLabel=$(basename "$script" .sh)

# What built an install: the script and this file, as one text.
builtBy() { cat "$script" "$helper"; }
builtHere() { [ -f "$1/VERSION" ] && builtBy | cmp -s - "$1/built-by.sh"; }

libraryLinked() {
  link=$(realpath -m "$1")/install
  if [ -L "$link" ] && builtHere "$link"; then exit 0; fi
}

# The version of PACKAGE's source: that of the machine's package DEV (what
# the Linux build links) when apt still serves it, so that both builds read
# alike; else the newest served of the same upstream major.minor; else the
# newest apt knows.
libraryVersion() {
  local package=$1 dev=${2:-} served installed same
  served=$(apt-cache showsrc --only-source "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -uV)
  if [ -z "$served" ]; then
    echo "$libraryLabel: apt knows no source package of $package (scripts/deps.sh windows adds the deb-src entries)" >&2
    exit 1
  fi
  installed=$([ -n "$dev" ] && dpkg-query -W -f '${source:Version}' "$dev" 2>/dev/null || true)
  if [ -n "$installed" ] && grep -qxF "$installed" <<<"$served"; then
    echo "$installed"
    return
  fi
  same=$(sed -E 's/^([0-9]+:)?([0-9]+\.[0-9]+).*/\2/' <<<"$installed")
  if [ -n "$installed" ] && grep -qE "^([0-9]+:)?${same//./\\.}[.+~-]" <<<"$served"; then
    grep -E "^([0-9]+:)?${same//./\\.}[.+~-]" <<<"$served" | tail -n 1
    return
  fi
  tail -n 1 <<<"$served"
}

libraryOpen() {
  libraryLabel=$1
  local cache=${QUARNEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quarnel}
  dir=$cache/$1-windows-$2-$(builtBy | sha256sum | cut -c1-12)
  install=$dir/install
  mkdir -p "$cache"
  # One build at a time per cache; a second one waits and takes the first's.
  exec 9>"$dir.lock"
  flock 9
  if builtHere "$install"; then
    publish
    exit 0
  fi
  rm -rf "$dir"
  mkdir -p "$dir/source"
}

publish() { mkdir -p "$(dirname "$link")"; ln -sfn "$install" "$link"; }

librarySource() {
  cd "$dir/source"
  echo "$libraryLabel for Windows: apt-get source $1=$2, built into $install"
  apt-get source -qq "$1=$2" >../source.log 2>&1 || { cat ../source.log >&2; exit 1; }
  local src
  src=$(find . -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1)
  cd "$src"
}

run() {  # the step's output goes to a log, shown when it fails
  local log=$dir/$1.log
  shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "$libraryLabel for Windows: $* failed ($log)" >&2; exit 1; }
}

# Debian's patches may touch configure.ac and Makefile.am: one time stamp on
# every file keeps make from running autoconf and automake again, which the
# build machine need not have.
sameTimes() { find . -type f -exec touch -d @0 {} +; }

librarySeal() {
  cp "$1" "$install/copyright"
  builtBy >"$install/built-by.sh"
  # The version last: its presence marks a finished install.
  dpkg-parsechangelog -S Version >"$install/VERSION"
  cd "$dir"
  rm -rf "$dir/source"
  publish
  echo "$libraryLabel for Windows: $(cat "$install/VERSION") in $install"
}
