#!/bin/sh
# Every include points down. src/CMakeLists.txt names each layer and the layers it links
# (huepatch_layer(LAYER BELOW...)); a source file of a layer may include its own layer and
# what it links, directly or through them, and main may include every layer. Only host
# includes the system's own headers (POSIX, Linux, terminfo), so that everything else is
# tested without a terminal or a disk.
#   check.sh SOURCE_DIR
set -u
src=${1:?usage: check.sh SOURCE_DIR}
status=0
fail() { echo "$*"; status=1; }

# LAYER: DEP DEP ... as the build file declares them (hp_ names only).
declared=$(sed -n 's/^huepatch_layer(\([a-z_]*\)\(.*\))$/\1:\2/p' "$src/src/CMakeLists.txt" |
  sed 's/\${[A-Z_]*}//g; s/hp_//g')
[ -n "$declared" ] || { echo "src/CMakeLists.txt declares no huepatch_layer(...)"; exit 1; }
layers=$(echo "$declared" | cut -d: -f1)

# The layers LAYER may include: itself and, transitively, what it links.
reach() {
  seen=" $1 "
  todo=$1
  while [ -n "$todo" ]; do
    set -- $todo
    next=$1
    shift
    todo=$*
    for dep in $(echo "$declared" | sed -n "s/^$next://p"); do
      case $seen in *" $dep "*) ;; *) seen="$seen$dep "; todo="$todo $dep" ;; esac
    done
  done
  echo "$seen"
}

for dir in "$src"/src/*/; do
  layer=$(basename "$dir")
  if [ "$layer" = main ]; then
    allowed=" $(echo $layers) "
  elif echo "$layers" | grep -qx "$layer"; then
    allowed=$(reach "$layer")
  else
    fail "src/$layer is no layer of src/CMakeLists.txt"
    continue
  fi
  for file in $(find "$dir" -name '*.h' -o -name '*.cpp' | sort); do
    rel=${file#"$src"/}
    for used in $(sed -n 's/^#include "\([a-z_]*\)\/.*/\1/p' "$file" | sort -u); do
      case $allowed in
        *" $used "*) ;;
        *) fail "$rel includes $used/, which $layer does not stand above" ;;
      esac
    done
    if [ "$layer" != host ]; then
      system=$(grep -E '^#include <(unistd|fcntl|termios|poll|dirent|pwd|grp|getopt|langinfo|dlfcn|spawn|pthread|curses|ncurses[a-z]*|term|signal)\.h>|^#include <(sys|linux)/' "$file")
      [ -z "$system" ] || fail "$rel includes a system header outside host: $system"
    fi
  done
done
exit $status
