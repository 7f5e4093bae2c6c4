#!/usr/bin/env bash
# Runs the libFuzzer targets side by side, each for SECONDS from its seed
# corpus (fuzz/corpus/<target>) and what earlier runs found (kept in the
# build folder). Prints each target's final figures, and the end of the
# output of every target that found something; fails if any did.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS TARGET...
set -uo pipefail

build=$1
seconds=$2
shift 2

pids=()
for t in "$@"; do
  mkdir -p "$build/corpus/$t"
  "$build/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/" "$build/corpus/$t" "fuzz/corpus/$t" </dev/null >"$build/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
  t=${*:i+1:1}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -m1 '^Done' "$build/$t.log")"
  else
    failed=1
    echo "$t: FAILED; the end of its output ($build/$t.log):"
    tail -n 40 "$build/$t.log"
  fi
done
exit "$failed"
