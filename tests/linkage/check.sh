#!/bin/sh
# The tool loads libc and libtinfo alone: it calls terminfo, not curses, and nothing of libm,
# and links the C++ runtime in. glibc's own loader may stand beside them (the runtime calls it
# for thread-local data and unwinding; it is the program's interpreter anyway).
#   check.sh BINARY
set -u
binary=${1:?usage: check.sh BINARY}
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | sort)
others=$(printf '%s\n' "$needed" | grep -v -x -e 'libc\.so\.6' -e 'libtinfo\.so\.6' \
  -e 'ld-linux[-a-z0-9_]*\.so\.[0-9]*')
if [ -n "$others" ] || ! printf '%s\n' "$needed" | grep -qx 'libtinfo\.so\.6' ||
   ! printf '%s\n' "$needed" | grep -qx 'libc\.so\.6'; then
  echo "$binary loads:" $needed "(only libc.so.6 and libtinfo.so.6 are expected)"
  exit 1
fi
