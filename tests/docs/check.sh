#!/bin/sh
# The README stays a newcomer's two minutes: at most 150 lines, its package lines the very
# ones CI installs, and every link in it and under docs/ leads to a file that exists.
#   check.sh SOURCE_DIR
set -u
src=${1:?usage: check.sh SOURCE_DIR}
status=0
fail() { echo "$*"; status=1; }

lines=$(wc -l <"$src/README.md")
[ "$lines" -le 150 ] || fail "README.md has $lines lines; the limit is 150 (detail goes under docs/)"

# .ci/run keeps each set on one line, BUILD_PACKAGES=(...) and TEST_PACKAGES=(...).
for set in BUILD_PACKAGES TEST_PACKAGES; do
  packages=$(sed -n "s/^$set=(\(.*\))\$/\1/p" "$src/.ci/run")
  [ -n "$packages" ] || fail ".ci/run has no one-line $set=(...)"
  grep -qxF "apt-get install -y $packages" "$src/README.md" ||
    fail "README.md lacks the line: apt-get install -y $packages"
done

# Markdown links to files of the tree ([text](path) or [text](path#anchor)), not to the web.
for page in "$src/README.md" "$src"/docs/*.md; do
  dir=$(dirname "$page")
  for target in $(grep -o '\](\([^)#]*\)[^)]*)' "$page" | sed 's/^](\([^)#]*\).*/\1/'); do
    case $target in http://* | https://* | mailto:* | '') continue ;; esac
    [ -e "$dir/$target" ] || fail "${page#"$src"/} links to $target, which does not exist"
  done
done
exit $status
