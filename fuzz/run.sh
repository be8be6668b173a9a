#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time, all at once, starting
# from its committed seeds. Fails when any target finds a crash, a sanitizer report, a hang
# or a broken property; the input that did it is left as BUILD/artifacts/<target>-crash-*.
#   fuzz/run.sh [BUILD]      FUZZ_TIME=seconds per target (20)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-fuzz}
seconds=${FUZZ_TIME:-20}
targets="find_string target_name key_decoder entry_screen command_line"

count=$(echo $targets | wc -w)

mkdir -p "$build/artifacts" "$build/logs"
echo "== $build: building the $count fuzzers with clang and the sanitizers (about 15 s from scratch; its output in $build/logs/build.log)"
if ! { cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" &&
  cmake --build "$build" -j "$(nproc)"; } >"$build/logs/build.log" 2>&1; then
  grep -E 'error|Error' "$build/logs/build.log" | head -n 20
  echo "fuzz: the build failed; its output in $build/logs/build.log"
  exit 1
fi

echo "== $build: running the $count fuzzers at once, $seconds s each (about $seconds s); a line for each"
rm -f "$build"/logs/*.rc
for t in $targets; do
  # New inputs go to a scratch corpus; the committed seeds are only read.
  mkdir -p "$build/corpus/$t"
  (
    rc=0
    UBSAN_OPTIONS=print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
      "$build/${t}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/artifacts/$t-" -print_final_stats=1 \
      "$build/corpus/$t" "$here/corpus/$t" >"$build/logs/$t.log" 2>&1 || rc=$?
    echo "$rc" >"$build/logs/$t.rc"
  ) &
done
wait

failed=0
for t in $targets; do
  rc=$(cat "$build/logs/$t.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log")
  if [ "$rc" -eq 0 ]; then
    echo "fuzz $t: ok, ${runs:-?} runs in ${seconds} s"
  else
    failed=1
    echo "fuzz $t: FAILED (exit $rc); log $build/logs/$t.log"
    grep -E 'property violated|runtime error|ERROR: |SUMMARY|Test unit written' "$build/logs/$t.log" | head -n 8
  fi
done
exit $failed
