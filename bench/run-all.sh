#!/bin/sh
# Runs every benchmark and prints one table.
# Usage: bench/run-all.sh BUILD_DIR
# A benchmark is a built program named bench_* under BUILD_DIR/bench, or an executable
# bench/*/run.sh (called with BUILD_DIR). Each prints rows on standard output as three
# tab-separated fields: benchmark, measure, value; notes go to standard error.
set -u
build=${1:?usage: $0 BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
status=0

for program in $(find "$build/bench" -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort); do
  "$program" >>"$rows" || { echo "$program failed" >&2; status=1; }
done
for script in "$here"/*/run.sh; do
  [ -x "$script" ] || continue
  "$script" "$build" >>"$rows" || { echo "$script failed" >&2; status=1; }
done

# The machine first: the figures mean little without it.
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "machine: ${cpu:-unknown CPU}, $(nproc) cores, $(awk '/^MemTotal/ { printf "%.0f GiB RAM", $2 / 1048576 }' /proc/meminfo), Linux $(uname -r) $(uname -m)"
echo

awk -F '\t' 'BEGIN { n = 0; wb = 0; wm = 0 }
  NF == 3 { b[n] = $1; m[n] = $2; v[n] = $3; n++
            if (length($1) > wb) wb = length($1); if (length($2) > wm) wm = length($2) }
  END {
    if (wb < 9) wb = 9; if (wm < 7) wm = 7
    format = "%-" wb "s  %-" wm "s  %s\n"
    printf format, "benchmark", "measure", "value"
    for (i = 0; i < n; i++) printf format, b[i], m[i], v[i]
  }' "$rows"
exit $status
