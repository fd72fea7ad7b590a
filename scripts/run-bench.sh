#!/usr/bin/env bash
# Runs every benchmark program on all CPUs, then again on two (taskset -c 0,1), and prints
# one table of the goals: median and minimum of the alternated rounds, and pass or FAIL.
# Usage: scripts/run-bench.sh BUILD_DIR [benchmark filter]
set -euo pipefail
bin="$1/bin"
filter="${2:-}"
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
export QT_QPA_PLATFORM=offscreen ORVANE_BENCH_SUMMARY="$summary"
args=()
if [ -n "$filter" ]; then
    args+=("--benchmark_filter=$filter")
fi
for cpus in all 0,1; do
    for b in "$bin"/*_bench; do
        echo "== $(basename "$b") on CPUs: $cpus"
        if [ "$cpus" = all ]; then
            "$b" "${args[@]}"
        else
            taskset -c "$cpus" "$b" "${args[@]}"
        fi
    done
done
echo
echo "Goal table (median / minimum of the paired rounds' ratios, code against the baseline the"
echo "unit names, alternated in one run; '-' where there are too few rounds for a minimum; the"
echo "machine may be shared, so look at both):"
awk -F'\t' '
    { key = $2 "\t" $3
      if (!(key in seen)) { seen[key] = 1; order[++n] = key; unit[key] = $7; limit[key] = $6 }
      if (!($1 in cpuseen)) { cpuseen[$1] = 1; cpus[++m] = $1 }
      cell[key, $1] = ($5 == "-") ? sprintf("%9.3f /%9s %-4s", $4, "-", $8) \
                                  : sprintf("%9.3f /%9.3f %-4s", $4, $5, $8) }
    END {
      printf "%-14s %-44s %-20s", "goal", "measure", "limit"
      for (c = 1; c <= m; ++c) printf " | %-26s", cpus[c] " CPUs: median / min"
      printf "\n"
      for (i = 1; i <= n; ++i) {
        split(order[i], part, "\t")
        printf "%-14s %-44s <= %7.3f %-9s", part[1], part[2], limit[order[i]], unit[order[i]]
        for (c = 1; c <= m; ++c) {
          v = cell[order[i], cpus[c]]
          printf " | %-26s", (v == "" ? "-" : v)
        }
        printf "\n"
      } }' "$summary"
