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

# Wall seconds and peak resident KiB of one run of a shell command line.
wallAndPeak() {
  /usr/bin/time -f '%e %M' sh -c "$1" 2>&1 >/dev/null | tail -n 1
}

# Two shell command lines run in turn, A B A B ..., $runs pairs: the median
# wall time and peak memory of each and the median of the pairwise ratios
# A/B (pairing keeps the ratio fair while the machine's speed drifts).
pairs() {
  local a=$1 b=$2 lines=""
  for _ in $(seq "$runs"); do
    lines+="$(wallAndPeak "$a") $(wallAndPeak "$b")"$'\n'
  done
  printf '%s' "$lines" | awk '
    function med(v, n,   i, j, t) { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    NF == 4 { n++; ta[n] = $1; ma[n] = $2; tb[n] = $3; mb[n] = $4; r[n] = $3 > 0 ? $1 / $3 : 0 }
    END { printf "A: %.3f s, %.1f MiB   B: %.3f s, %.1f MiB   A/B: %.3f (%d pairs)\n",
            med(ta, n), med(ma, n) / 1024, med(tb, n), med(mb, n) / 1024, med(r, n), n }'
}

# One shell command line, $runs runs: its median wall time and peak memory.
alone() {
  local lines=""
  for _ in $(seq "$runs"); do lines+="$(wallAndPeak "$1")"$'\n'; done
  printf '%s' "$lines" | sort -g | awk '{t[NR] = $1; m[NR] = $2} END {i = int((NR + 1) / 2); printf "%.3f s, %.1f MiB (%d runs)\n", t[i], m[i] / 1024, NR}'
}
