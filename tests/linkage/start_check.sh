#!/bin/sh
# Nothing of the tool's own runs before main: no constructor of a global (g++ names each
# translation unit's as _GLOBAL__sub_I_<first symbol>), and not the compiler's processor
# probe (__cpu_indicator_init, which __builtin_cpu_supports pulls in as a constructor). The
# C++ runtime linked in keeps two of its own (eh_alloc.cc, system_error.cc).
#   start_check.sh BINARY
set -u
binary=${1:?usage: start_check.sh BINARY}
symbols=$(nm "$binary") || { echo "nm cannot read $binary"; exit 1; }
own=$(printf '%s\n' "$symbols" | sed -n 's/.* _GLOBAL__sub_I_\(.*\)$/\1/p' |
  grep -v -x -e 'eh_alloc\.cc' -e 'system_error\.cc' -e '.*\.cold')
if [ -n "$own" ]; then
  echo "constructors of globals run at start:" $own
  exit 1
fi
if printf '%s\n' "$symbols" | grep -q ' __cpu_indicator_init$'; then
  echo "the compiler's processor probe runs at start (__cpu_indicator_init)"
  exit 1
fi
