#!/bin/sh
# make demo: recolour the bundled demo program with HUEPATCH and show the result.
# Usage: sh demo/run-demo.sh BUILD_DIR   (after the build dir holds huepatch and huedemo)
set -eu

build=${1:-build}
fresh=$build/demo/fresh/huedemo
target=$build/demo/huedemo

if [ ! -x "$build/huepatch" ] || [ ! -x "$fresh" ]; then
  echo "run-demo: $build/huepatch or $fresh is missing; build first (make demo does)" >&2
  exit 1
fi
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "run-demo: the demo is interactive and needs a terminal" >&2
  exit 1
fi

step() {
  printf '\n%s\n' "$*"
  sleep 1  # time to read the line before the screen changes
}

step "1/4 Copying a fresh demo program to $target."
cp -f "$fresh" "$target"

step "2/4 The demo program in its delivered colours: press any key to go on."
"$target"

step "3/4 HUEPATCH on the demo: type hex, Ctrl+Enter or Ctrl+J saves, Esc leaves."
# From inside the build dir, so the name stays well under HUEPATCH's 79 characters.
status=0
(cd "$build" && ./huepatch demo/huedemo) || status=$?
if [ "$status" -ne 0 ]; then
  echo "run-demo: huepatch ended with exit code $status; the demo stops here" >&2
  exit "$status"
fi

step "4/4 The demo program again, in the colours now stored in its file."
"$target"

printf '\n%s\n' "Done. Run $target again, or make demo to start over."
