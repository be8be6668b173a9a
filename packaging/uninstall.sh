#!/bin/sh
# make uninstall: removes the files that the last `make install` from this build tree put
# under ROOT (DESTDIR and PREFIX), as its manifest lists them, and the folders of
# the tool's own that are left empty. Nothing is removed when the manifest names a file
# outside ROOT: the install went elsewhere, and the PREFIX or DESTDIR given is not its own.
#   packaging/uninstall.sh MANIFEST ROOT
set -eu
manifest=${1:?usage: uninstall.sh MANIFEST ROOT}
root=${2:?usage: uninstall.sh MANIFEST ROOT}
root=${root%/}

if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest is missing: no make install from this build tree to undo" >&2
  exit 1
fi
while IFS= read -r file || [ -n "$file" ]; do
  case $file in
    "$root"/*) ;;
    *) echo "uninstall: $file was installed outside $root; give the PREFIX and DESTDIR" \
            "of that make install" >&2
       exit 1 ;;
  esac
done <"$manifest"

while IFS= read -r file || [ -n "$file" ]; do
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    echo "removed $file"
  fi
  dir=${file%/*}
  # Shared folders (bin, man1) stay; a folder named for the tool goes once it is empty.
  if [ "${dir##*/}" = huepatch ] && rmdir -- "$dir" 2>/dev/null; then
    echo "removed $dir/"
  fi
done <"$manifest"
