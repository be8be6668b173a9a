#!/bin/sh
# The tool loads libc alone: it links the C++ runtime and terminfo's reader (libtinfo.a) in,
# and calls nothing of libm or of curses. A build without the archive, or with
# HUEPATCH_STATIC_TINFO off, loads libtinfo too: name it as a second argument. glibc's own
# loader may stand beside them (the runtime calls it for thread-local data and unwinding; it
# is the program's interpreter anyway).
#   check.sh BINARY [libtinfo.so.6]
set -u
binary=${1:?usage: check.sh BINARY [libtinfo.so.6]}
tinfo=${2:-}
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | sort)
others=$(printf '%s\n' "$needed" | grep -v -x -e 'libc\.so\.6' -e 'ld-linux[-a-z0-9_]*\.so\.[0-9]*' \
  ${tinfo:+-e "$tinfo"})
missing=no
for library in libc.so.6 $tinfo; do
  printf '%s\n' "$needed" | grep -qxF "$library" || missing=yes
done
if [ -n "$others" ] || [ $missing = yes ]; then
  echo "$binary loads:" $needed "(only libc.so.6${tinfo:+ and $tinfo} expected)"
  exit 1
fi
