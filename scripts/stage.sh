#!/usr/bin/env bash
# One line for a stage of the build, its output kept in a log and shown only
# when it fails; VERBOSE=1 shows everything as it comes.
# Usage: scripts/stage.sh LOG NAME COMMAND...
# With STAGE_RESULT=PATTERN, a stage that passes also shows its log from the
# first line that matches PATTERN (a test run's summary).
set -uo pipefail
log=$1 name=$2
shift 2
if [ "${VERBOSE:-0}" = 1 ]; then
  echo "== $name"
  exec "$@"
fi
mkdir -p "$(dirname "$log")"
start=$SECONDS
printf '%s ... ' "$name"
if "$@" >"$log" 2>&1; then
  echo "done ($((SECONDS - start)) s)"
  [ -n "${STAGE_RESULT:-}" ] && sed -n "/${STAGE_RESULT}/,\$p" "$log"
  exit 0
fi
status=$?
echo "failed"
# A compiler's errors come first in its output; the rest is the log's end.
if [ -n "${STAGE_RESULT:-}" ]; then cat "$log"; else
  grep -m 40 -E 'error|Error|FAILED|\*\*\*' "$log" || tail -n 40 "$log"; fi
echo "(the whole output is in $log; VERBOSE=1 shows it as it comes)"
exit $status
