#!/bin/sh
# The manual page renders through man and groff without a single warning, at the width of
# an ordinary terminal, and has the sections users look for.
set -u
page=${1:?usage: check.sh PAGE}

if ! command -v man >/dev/null 2>&1; then
  echo "man is missing (Debian: apt-get install man-db)"
  exit 1
fi

# man exits 0 on troff warnings, so anything on standard error is a failure.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi

text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
status=0
for section in NAME SYNOPSIS DESCRIPTION KEYS MESSAGES "EXIT STATUS" "FILE NAMES" ENVIRONMENT FILES; do
  if ! printf '%s\n' "$text" | grep -qx "$section"; then
    echo "section missing: $section"
    status=1
  fi
done
exit $status
