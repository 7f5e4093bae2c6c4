#!/usr/bin/env bash
# Checks what `make install` and `make package` deliver, from a release
# build folder that holds the package (make check-package):
# - an install into a scratch prefix gives exactly the expected files, the
#   completion scripts being the binary's own;
# - the package has the same files under /usr, depends on libssl3, and
#   lintian finds no error in it;
# - installed with dpkg into a scratch root, its quarnel runs and its manual
#   page formats without warnings.
set -euo pipefail
build=$(realpath "${1:?usage: $0 RELEASE_BUILD_DIR}")
src=$(realpath "$(dirname "$0")/../..")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The files expected under a prefix, sorted.
expected() {
  {
    echo bin/quarnel
    echo share/man/man1/quarnel.1.gz
    echo share/bash-completion/completions/quarnel
    echo share/zsh/vendor-completions/_quarnel
    for f in README.md LICENSE THIRD-PARTY-NOTICES.md CHANGELOG.md copyright changelog.gz; do
      echo "share/doc/quarnel/$f"
    done
    for f in "$src"/doc/*.md "$src"/doc/*.json "$src"/doc/*.png; do echo "share/doc/quarnel/$(basename "$f")"; done
  } | sort
}

# 1. make install into a scratch prefix.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
if diff <(expected) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$scratch/d"; then
  pass "install: file list"
else
  fail "install: file list differs (expected < > installed)"; cat "$scratch/d"
fi
for shell in bash zsh; do
  installed=$prefix/share/bash-completion/completions/quarnel
  [ $shell = zsh ] && installed=$prefix/share/zsh/vendor-completions/_quarnel
  if cmp -s "$installed" <("$prefix/bin/quarnel" --completion-script-$shell 2>&1); then
    pass "install: $shell completion is the binary's script"
  else
    fail "install: $shell completion differs from --completion-script-$shell"
  fi
done
if cmp -s "$prefix/share/doc/quarnel/LICENSE" "$src/LICENSE"; then pass "install: licence"; else fail "install: licence"; fi

# 2. The package.
debs=("$build"/quarnel_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: no package in $build (make package)"; exit 1; }
if diff <(expected | sed 's|^|usr/|') \
        <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort) >"$scratch/d"; then
  pass "package: file list"
else
  fail "package: file list differs (expected < > packaged)"; cat "$scratch/d"
fi
suggests=$(dpkg-deb -f "$deb" Suggests)
if [ "$suggests" = bash-completion ]; then pass "package: suggests bash-completion"; else fail "package: Suggests is '$suggests'"; fi
if cmp -s <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quarnel/report.schema.json) "$src/doc/report.schema.json"; then
  pass "package: ships the report schema"
else
  fail "package: the report schema is missing or differs"
fi
depends=$(dpkg-deb -f "$deb" Depends)
if [[ "$depends" == *libssl3* ]]; then pass "package: depends on $depends"; else fail "package: Depends is '$depends'"; fi
lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1 && status=0 || status=$?
sed 's/^/  lintian: /' "$scratch/lintian"
if [ $status -eq 0 ]; then pass "package: lintian finds no error"; else fail "package: lintian exit $status"; fi
# Every file is dated from the last commit, not from the build.
epoch=$(git -C "$src" log -1 --format=%ct 2>/dev/null || echo 0)
dates=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{print $4 " " $5}' | sort -u)
want=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
if [ "$dates" = "$want" ]; then pass "package: files dated $want"; else fail "package: file dates '$dates', want '$want'"; fi

# 3. Installed with dpkg into a scratch root (no maintainer scripts to run).
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
if dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$scratch/dpkg" 2>&1; then
  pass "package: dpkg -i --root"
else
  fail "package: dpkg -i --root"; cat "$scratch/dpkg"
fi
if cmp -s "$root/usr/share/doc/quarnel/README.md" "$src/packaging/README.md"; then
  pass "package: the installed README is the user's"
else
  fail "package: the installed README is not packaging/README.md"
fi
version=$("$root/usr/bin/quarnel" --version 2>&1) || true
want=$(sed -n 's/^project(quarnel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
if [ "$version" = "$want" ]; then pass "package: quarnel --version is $version"; else fail "package: --version gave '$version', want '$want'"; fi
page=$root/usr/share/man/man1/quarnel.1.gz
if MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$scratch/man" 2>"$scratch/manerr" &&
   [ ! -s "$scratch/manerr" ] && grep -q 'quarnel' "$scratch/man"; then
  pass "package: man -l formats the page without warnings"
else
  fail "package: man -l"; cat "$scratch/manerr"
fi
if bash -c "source '$root/usr/share/bash-completion/completions/quarnel' && complete -p quarnel" >/dev/null 2>&1; then
  pass "package: bash completion registers quarnel"
else
  fail "package: bash completion"
fi
# Option values: the words an option takes, and files of the report's
# extensions (and folders) after -r.
completes() {  # the words typed, the last one being completed; prints COMPREPLY sorted
  (cd "$scratch/completion" && bash -c "source '$root/usr/share/bash-completion/completions/quarnel'
    COMP_WORDS=('$root/usr/bin/quarnel' $*); COMP_CWORD=\$((\${#COMP_WORDS[@]} - 1))
    _quarnel_bash_complete; printf '%s\n' \"\${COMPREPLY[@]}\" | LC_ALL=C sort | paste -sd' '")
}
mkdir -p "$scratch/completion/cases"
touch "$scratch/completion/run.html" "$scratch/completion/run.json" "$scratch/completion/notes.txt"
for c in "calc img md5 -b ''|stop zero" "verify img h.csv --bad-sectors z|zero" "calc img md5 -j ''|0 1 2 4 8 auto" \
         "calc img md5 -r ''|cases run.html run.json" "calc img md5 --media -r r|run.html run.json"; do
  got=$(completes "${c%%|*}")
  if [ "$got" = "${c#*|}" ]; then pass "package: bash completes ${c%%|*} with $got"; else
    fail "package: bash completion of ${c%%|*} gave '$got', want '${c#*|}'"; fi
done
# zsh autoloads _quarnel from its fpath: the first call must complete.
if command -v zsh >/dev/null; then
  got=$(cd "$scratch" && zsh -fc "fpath=('$root/usr/share/zsh/vendor-completions' \$fpath)
    autoload -Uz _quarnel; compdef() { :; }; compadd() { shift; print -l -- \"\$@\"; }
    words=('$root/usr/bin/quarnel' calc --s); CURRENT=3; _quarnel" 2>&1)
  if [ "$got" = "--segmentsize" ]; then pass "package: zsh autoloads the completion"; else
    fail "package: zsh completion from fpath gave '$got'"; fi
fi

[ $failures -eq 0 ] && echo "all package checks passed" || { echo "$failures package check(s) failed"; exit 1; }
