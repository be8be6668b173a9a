#!/bin/sh
# The header as users get it: installed from the build tree under a prefix of its own, found
# through its pkg-config file, built into C and C++ programs with several compilers' flags;
# each program holds its area once, prints its colours, and after huepatch --set prints the
# new ones, with nothing in its file changed but the block.
#   install_check.sh BUILD_DIR HUEPATCH
set -u
build=${1:?usage: install_check.sh BUILD_DIR HUEPATCH}
huepatch=${2:?usage: install_check.sh BUILD_DIR HUEPATCH}
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "$*"; status=1; }
command -v pkg-config >/dev/null || { echo "skipped: no pkg-config"; exit 77; }
command -v gcc >/dev/null || { echo "skipped: no gcc"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every write is recorded in the user's journal: these go to one of their own.
export XDG_STATE_HOME="$work/state"
# A prefix of one's own, as ~/.local: neither zsh nor pkg-config searches it, and the install
# says what to add for each.
prefix=$work/local
env -u PKG_CONFIG_PATH cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
for file in include/huepatch.h share/pkgconfig/huepatch.pc; do
  [ -f "$prefix/$file" ] || fail "the install left out $file"
done
pc_folder=$prefix/share/pkgconfig
zsh_folder=$prefix/share/zsh/site-functions
# Each note make install gives, as a whole line of its output.
said() { grep -qxF "$1" "$work/install.log" || fail "the install did not say: $1"; }
said "pkg-config does not search $pc_folder: export PKG_CONFIG_PATH=$pc_folder to build with huepatch.h"
if command -v zsh >/dev/null; then
  said "zsh does not search $zsh_folder: add fpath=($zsh_folder \$fpath) to ~/.zshrc, before compinit"
  # The advice works: with it, compinit finds the completion.
  found=$(HOME=$work zsh -fc "fpath=($zsh_folder \$fpath); autoload -Uz compinit; compinit -u -D
    print -r -- \$_comps[huepatch]" 2>&1)
  [ "$found" = _huepatch ] || fail "with the advised fpath, zsh completes huepatch by: $found"
fi
export PKG_CONFIG_PATH="$pc_folder"
cflags=$(pkg-config --cflags huepatch | sed "s/ *$//") || { echo "pkg-config lacks huepatch"; exit 1; }
[ "$cflags" = "-I$prefix/include" ] || fail "pkg-config --cflags huepatch gave: $cflags"

id='WinColors Config Area'
# Where the ID starts in a file (0-based), one line an occurrence.
id_offsets() { grep -obUaF "$id" "$1" | cut -d: -f1; }
# The 62 bytes behind the ID, in hex.
block_hex() { od -An -v -tx1 -j "$(($2 + 21))" -N 62 "$1" | tr -d ' \n'; }
# What the program prints: its pairs, Main Screen Text's and Status Line's as given, then the
# sequences of the five edited pairs.
expected() {
  echo "status ${2%% *}"
  printf '%s\n' "-1 07 07" "0 $1" "1 07 07" "2 07 07" "3 $2"
  k=4; while [ $k -le 24 ]; do echo "$k 07 07"; k=$((k + 1)); done
  printf '%s\n' "25 1F 0F" "26 2F 70" "27 1B 70" "28 07 07" "29 07 07" "30 07 07" "31 07 07"
  printf '%s\n' "Main Screen Text: $3" "Status Line: $4" "Window Text: $5" \
    "Window Highlight: $6" "Window Border: $7"
}
# As delivered with sixteen colours and in mono, then after the recolour.
expected "1E 0F" "3F 70" '\e[0;93;44m' '\e[0;97;46m' '\e[0;97;44m' '\e[0;97;42m' '\e[0;96;44m' \
  >"$work/delivered"
expected "1E 0F" "3F 70" '\e[0;1m' '\e[0;7m' '\e[0;1m' '\e[0;7m' '\e[0;7m' >"$work/delivered-mono"
expected "4F 70" "5E 0F" '\e[0;97;41m' '\e[0;93;45m' '\e[0;97;44m' '\e[0;97;42m' '\e[0;96;44m' \
  >"$work/recoloured"
delivered_block=1e0f070707073f70$(printf '0707%.0s' $(seq 21))1f0f2f701b70070707070707

# Builds SOURCE with a compiler and its flags into NAME, checks that the file holds the area
# once with the delivered block, and recolours a copy.
check_build() {
  name=$1 source=$2
  shift 2
  exe=$work/$name
  # shellcheck disable=SC2086
  if ! "$@" -Wall -Wextra -Wpedantic -Werror $cflags "$here/$source" -o "$exe" \
    >"$work/cc.log" 2>&1; then
    fail "$name: $* does not build $source: $(cat "$work/cc.log")"
    return
  fi
  at=$(id_offsets "$exe" | tr "\n" " " | sed "s/ $//")
  if [ "$(echo "$at" | wc -w)" -ne 1 ]; then
    fail "$name: the ID stands at [$at] in the file, not once"
    return
  fi
  [ "$(od -An -tu1 -j $((at - 1)) -N 1 "$exe" | tr -d ' ')" = 21 ] ||
    fail "$name: the byte before the ID is not its length, 21"
  [ "$(block_hex "$exe" "$at")" = "$delivered_block" ] ||
    fail "$name: the block behind the ID is $(block_hex "$exe" "$at")"
  [ "$("$huepatch" --list "$exe" 2>&1)" = "1E 0F Main Screen Text
3F 70 Status Line
1F 0F Window Text
2F 70 Window Highlight
1B 70 Window Border" ] || fail "$name: huepatch --list says: $("$huepatch" --list "$exe" 2>&1)"

  cp "$exe" "$exe.before"
  "$huepatch" --set 'Main Screen Text=4F/70' --set status=5E/0F "$exe" 2>"$work/set.log" ||
    fail "$name: huepatch --set failed: $(cat "$work/set.log")"
  changed=$(cmp -l "$exe.before" "$exe" | awk -v lo=$((at + 22)) -v hi=$((at + 83)) '
    { n++ } $1 < lo || $1 > hi { out++ } END { print n + 0, out + 0 }')
  [ "$changed" = "4 0" ] ||
    fail "$name: --set changed bytes (all, outside the block): $changed; expected 4 0"
  [ "$(cmp -n $((at + 21)) "$exe.before" "$exe" >/dev/null && echo same)" = same ] ||
    fail "$name: the bytes up to the block changed"
}

# What a program prints against what it should: the lines that differ.
expect_output() {
  what=$1 expected=$2
  shift 2
  "$@" >"$work/out" 2>&1
  diff "$expected" "$work/out" >"$work/diff" || fail "$what: $(head -c 600 "$work/diff")"
}

# A program that prints its pairs: before and after the recolour, in colour and in mono.
check_program() {
  name=$1
  check_build "$@"
  exe=$work/$name
  [ -f "$exe.before" ] || return
  expect_output "$name as built" "$work/delivered" env -u NO_COLOR "$exe.before" 16
  expect_output "$name on a mono terminal" "$work/delivered-mono" env -u NO_COLOR "$exe.before" 0
  expect_output "$name with NO_COLOR" "$work/delivered-mono" env NO_COLOR=1 "$exe.before" 256
  expect_output "$name recoloured" "$work/recoloured" env -u NO_COLOR "$exe" 16
}

check_program c99-O0-g pairs_program.c gcc -std=c99 -O0 -g
check_program c99-O2 pairs_program.c gcc -std=c99 -O2
# -g3 keeps every macro's text in the debug information.
check_program c11-Os-g3 pairs_program.c gcc -std=c11 -Os -g3
check_program c99-lto-gc pairs_program.c gcc -std=c99 -O2 -flto -ffunction-sections \
  -fdata-sections -Wl,--gc-sections
check_program cxx11-O2 pairs_program.c g++ -x c++ -std=c++11 -O2
check_program cxx20-O2-g3 pairs_program.c g++ -x c++ -std=c++20 -O2 -g3
check_build carry-only-lto-gc carry_only.c gcc -std=c99 -O2 -flto -ffunction-sections \
  -fdata-sections -Wl,--gc-sections
check_build cxx-carry-only-gc carry_only.c g++ -x c++ -std=c++17 -O2 -ffunction-sections \
  -fdata-sections -Wl,--gc-sections
if command -v clang >/dev/null; then
  check_program clang-c99-O2 pairs_program.c clang -std=c99 -O2 -Wconversion
  check_build clang-carry-only-gc carry_only.c clang -std=c99 -O2 -ffunction-sections \
    -fdata-sections -Wl,--gc-sections
fi
# The README's example, built and recoloured as it says.
sed -n '/^```c$/,/^```$/p' "$here/../../README.md" | sed '1d;$d' >"$work/hello.c"
if gcc -std=c99 -Wall -Wextra -Wpedantic -Werror $cflags "$work/hello.c" -o "$work/hello" \
  >"$work/cc.log" 2>&1; then
  printf '\033[0;97;46mStatus 3F\033[0m\n' >"$work/hello-delivered"
  printf '\033[0;93;41mStatus 4E\033[0m\n' >"$work/hello-recoloured"
  expect_output "the README's example" "$work/hello-delivered" env -u NO_COLOR "$work/hello" 16
  "$huepatch" --set status=4E "$work/hello" 2>/dev/null || fail "huepatch --set on the example failed"
  expect_output "the README's example recoloured" "$work/hello-recoloured" \
    env -u NO_COLOR "$work/hello" 16
else
  fail "the README's example does not build: $(cat "$work/cc.log")"
fi
[ $status = 0 ] && echo "the installed header builds, carries and recolours"
exit $status
