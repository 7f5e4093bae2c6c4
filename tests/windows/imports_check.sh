#!/usr/bin/env bash
# No ANSI ("...A") Windows function that takes a name or a text is left in
# the program's own code, and the executable imports only the ANSI functions
# listed here, each from a library that never hands it a user's name: an
# ANSI function would map a name it cannot represent to a look-alike.
# Usage: imports_check.sh QUARNEL_EXE BUILD_DIR (BUILD_DIR holds the
# program's static libraries libquarnel_*.a; those of tests are left out).
set -uo pipefail

exe=$1
build=$2
failed=0

# Where each comes from (ld --trace-symbol) and why it is harmless:
allowed=(
  FormatMessageA           # libstdc++ system_error: std::system_error texts, not used for names
  GetStartupInfoA          # mingw-w64 CRT start-up (crt2.o) and libgcrypt rndw32: no names
  GetModuleHandleA         # winpthreads, mingwex, libgcrypt: fixed DLL names
  LoadLibraryA             # libgcrypt rndw32 entropy gatherer: fixed DLL names
  CreateFileA              # libgcrypt rndw32 (fixed device names), libgpg-error estream and libewf's narrow open (not used)
  OpenFileMappingA         # libgcrypt rndw32: fixed name
  RegOpenKeyExA            # libgcrypt rndw32, libgpg-error w32-reg: fixed registry keys
  RegQueryValueExA         # as above
  GetVersionExA            # libgcrypt rndw32: no names
  CreateEventA             # winpthreads, libgpg-error: unnamed events
  CreateSemaphoreA         # winpthreads: unnamed semaphores
  OutputDebugStringA       # winpthreads: debug output
  CreateDirectoryA         # libgpg-error estream (not used)
  GetTempPathA             # libgpg-error estream (not used)
  ExpandEnvironmentStringsA  # libgpg-error w32-reg: fixed strings
  GetEnvironmentVariableA  # libgpg-error sysutils: fixed variable names
  SetEnvironmentVariableA  # libgpg-error sysutils: fixed variable names
  DeleteFileA              # libewf (libcfile): its narrow names, not used: quarnel gives libewf UTF-16 names
  GetFileAttributesA       # as above (libcfile)
  GetCurrentDirectoryA     # as above (libcpath)
  SetCurrentDirectoryA     # as above (libcpath)
  CryptAcquireContextA     # libssp (the checks of afflib's fortified string calls): the stack guard's seed, no names
)

imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/^\tDLL Name:/ {dll=$3} /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ {print dll, $3}')
[ -n "$imports" ] || { echo "imports_check: no imports read from $exe" >&2; exit 1; }
while read -r dll fn; do
  case "$dll" in msvcrt.dll) continue ;; esac
  [[ "$fn" =~ [a-z0-9]A$ ]] || continue
  if ! printf '%s\n' "${allowed[@]}" | grep -qx "$fn"; then
    echo "imports_check: FAILED: $exe imports $dll!$fn, an ANSI function" >&2
    failed=1
  fi
done <<<"$imports"

# The program's own code: neither ANSI Windows functions nor the C
# runtime's narrow file functions, which take names in the ANSI code page,
# nor libewf's narrow name functions (its _wide ones take UTF-16).
libs=()
for lib in "$build"/libquarnel_*.a; do
  case "$lib" in *test*) ;; *) libs+=("$lib") ;; esac  # test helpers are no part of the exe
done
own=$(x86_64-w64-mingw32-nm -u "${libs[@]}" "$build"/CMakeFiles/quarnel.dir/src/*.obj 2>/dev/null |
      awk '{print $NF}' | sort -u)
bad=$(grep -E '^__imp_[A-Za-z0-9]+[a-z0-9]A$|^(fopen|freopen|_open|_sopen|_stat(64|32|i64)?|_access|remove|rename|_unlink|_mkdir|_rmdir|_chdir|_getcwd|_findfirst(64)?|system|_popen|libewf_(glob|handle_open|check_file_signature))$' <<<"$own")
if [ -n "$bad" ]; then
  echo "imports_check: FAILED: the program's own code calls ANSI functions:" $bad >&2
  failed=1
fi
[ -n "$own" ] || { echo "imports_check: no symbols read from the program's libraries" >&2; exit 1; }

[ "$failed" -eq 0 ] && echo "imports_check: passed"
[ "$failed" -eq 0 ]
