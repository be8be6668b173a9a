#!/bin/sh
# Runs every benchmark and prints one table: the machine first, then each figure of the tool
# against a peer measured in the same run, the ratio, the goal and whether it is met.
# Usage: bench/run-all.sh BUILD_DIR
# A benchmark is a built program named bench_* under BUILD_DIR/bench. Each prints rows on
# standard output as seven tab-separated fields (figure, huepatch, peer, peer figure, ratio,
# goal, verdict), or "note" and a text; what goes wrong goes to standard error.
set -u
build=${1:?usage: $0 BUILD_DIR}
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
status=0
start=$(date +%s)

for program in $(find "$build/bench" -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort); do
  "$program" >>"$rows" || { echo "bench: $program failed" >&2; status=1; }
done

# The machine first: the figures mean little without it.
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
ram=$(awk '/^MemTotal/ { printf "%.0f GiB RAM", $2 / 1048576 }' /proc/meminfo)
tmp=${TMPDIR:-/tmp}
disk=$(df -T "$tmp" | awk 'NR == 2 { print $2 " (" $1 ")" }')
echo "machine: ${cpu:-unknown CPU}, $(nproc) cores, $ram, Linux $(uname -r) $(uname -m), $tmp on $disk"
version() { command -v "$1" >/dev/null && "$1" --version | head -n 1 || echo "no $1"; }
ncurses=$(pkg-config --modversion ncursesw 2>/dev/null)
echo "peers: $(version grep); $(version rg); $(version cat); ncurses ${ncurses:-?}"
echo

awk -F '\t' '
  BEGIN { n = 0; nn = 0 }
  $1 == "note" { notes[nn++] = $2; next }
  NF == 7 {
    for (i = 1; i <= 7; i++) { cell[n, i] = $i; if (length($i) > w[i]) w[i] = length($i) }
    n++
  }
  END {
    split("figure|huepatch|peer|peer figure|huepatch / peer|goal|verdict", head, "|")
    for (i = 1; i <= 7; i++) if (length(head[i]) > w[i]) w[i] = length(head[i])
    line = ""
    for (i = 1; i <= 7; i++) line = line sprintf("%-" w[i] "s  ", head[i])
    sub(/ +$/, "", line)
    print line
    for (r = 0; r < n; r++) {
      line = ""
      for (i = 1; i <= 7; i++) line = line sprintf("%-" w[i] "s  ", cell[r, i])
      sub(/ +$/, "", line)
      print line
    }
    if (nn > 0) print ""
    for (k = 0; k < nn; k++) print "- " notes[k]
  }' "$rows"
echo "- the whole bench took $(($(date +%s) - start)) s"
exit $status
