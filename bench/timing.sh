# Shared by the command benchmarks: median wall time and peak memory of a
# command, and a table row comparing two. Sourced; $runs must be set, and
# $nameWidth for row.

# Median wall time in seconds of a command over $runs runs.
median() {
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    t1=$(date +%s.%N)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# Peak resident set size in MiB.
peak() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1 | awk '{printf "%.1f", $1/1024}'
}

# A table row: name, target, quarnel command..., --, reference command...
row() {
  local name=$1 target=$2; shift 2
  local q=() r=()
  while [ "$1" != "--" ]; do q+=("$1"); shift; done
  shift; r=("$@")
  local tq tr mem
  tq=$(median "${q[@]}")
  tr=$(median "${r[@]}")
  mem=$(peak "${q[@]}")
  printf "| %-${nameWidth}s | %7.2f s | %7.2f s | %5.2f | <= %s | %6s MiB |\n" \
    "$name" "$tq" "$tr" "$(awk -v a="$tq" -v b="$tr" 'BEGIN {print a / b}')" "$target" "$mem"
}
