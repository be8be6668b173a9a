#!/usr/bin/env bash
# The bash completion run for real: bash-completion's own helpers, the function called as
# readline calls it (COMP_WORDS, COMP_CWORD, COMP_LINE, COMP_POINT), and COMPREPLY compared
# with what each line must offer.
# No "set -u": bash-completion's helpers are not written for it.
script=${1:?usage: bash_test.sh COMPLETION_FILE}
loader=/usr/share/bash-completion/bash_completion
# 77: skipped (ctest's SKIP_RETURN_CODE), with the reason.
if [[ ! -r $loader ]]; then
    echo "skipped: bash-completion is missing (Debian: apt-get install bash-completion)"
    exit 77
fi
source "$loader"
source "$script"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch prog program look -- --odd
mkdir sub

# What completing the line (up to its end) offers, one candidate a line, sorted.
offers() {
    local line=$1
    # Split as readline does for bash-completion: at blanks, and apart from them at "=".
    COMP_LINE=$line
    COMP_POINT=${#line}
    eval "COMP_WORDS=($2)"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _huepatch huepatch "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

status=0
check() {
    local line=$1 words=$2 expected=$3 got
    got=$(offers "$line" "$words")
    if [[ $got != "$expected" ]]; then
        printf 'completing [%s]\n  expected: %s\n  got:      %s\n' "$line" \
            "${expected//$'\n'/ | }" "${got//$'\n'/ | }"
        status=1
    fi
}

nl=$'\n'
# line                           COMP_WORDS (as readline splits it)    offered
check 'huepatch --'              'huepatch --'                   "--${nl}--check${nl}--fix${nl}--from${nl}--help${nl}--history${nl}--list${nl}--load${nl}--set${nl}--undo${nl}--version"
check 'huepatch --l'             'huepatch --l'                  "--list${nl}--load"
check 'huepatch -'               'huepatch -'                    "--${nl}--check${nl}--fix${nl}--from${nl}--help${nl}--history${nl}--list${nl}--load${nl}--set${nl}--undo${nl}--version${nl}-V${nl}-h"
check 'huepatch --h'             'huepatch --h'                  "--help${nl}--history"
check 'huepatch --undo p'        'huepatch --undo p'             "prog${nl}program"
check 'huepatch --set Ma'        'huepatch --set Ma'             'Main\ Screen\ Text='
check 'huepatch --set '          "huepatch --set ''"             "Main\\ Screen\\ Text=${nl}Status\\ Line=${nl}Window\\ Border=${nl}Window\\ Highlight=${nl}Window\\ Text="
check 'huepatch --set win'       'huepatch --set win'            "Window\\ Border=${nl}Window\\ Highlight=${nl}Window\\ Text="
check 'huepatch --set window\ b' "huepatch --set 'window\\ b'"   'Window\ Border='
check "huepatch --set 'Window H" "huepatch --set \"'Window H\""  "'Window Highlight="
check 'huepatch --set "st'       "huepatch --set '\"st'"         '"Status Line='
check 'huepatch --se st'         'huepatch --se st'              'Status\ Line='
check 'huepatch --set=st'        'huepatch --set = st'           'Status\ Line='
check 'huepatch --set main='     'huepatch --set main = ""'      ''
check 'huepatch --set xyz'       'huepatch --set xyz'            ''
check 'huepatch --from pr'       'huepatch --from pr'            "prog${nl}program"
check 'huepatch --fr pr'         'huepatch --fr pr'              "prog${nl}program"
check 'huepatch --load l'        'huepatch --load l'             'look'
check 'huepatch --load=l'        'huepatch --load = l'           'look'
check 'huepatch --list p'        'huepatch --list p'             "prog${nl}program"
check 'huepatch s'               'huepatch s'                    'sub'
check 'huepatch -- --o'          'huepatch -- --o'               '--odd'

# A name with a line feed in it is one candidate, whole, however the word was begun.
touch "new${nl}line" 'with space'
one() {
    local line=$1 words=$2 expected=$3
    COMP_LINE=$line
    COMP_POINT=${#line}
    eval "COMP_WORDS=($words)"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _huepatch huepatch "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    if [[ ${#COMPREPLY[@]} != 1 || ${COMPREPLY[0]} != "$expected" ]]; then
        printf 'completing [%s]\n  expected: one candidate %q\n  got:      %d: %s\n' "$line" \
            "$expected" "${#COMPREPLY[@]}" "$(printf '%q ' "${COMPREPLY[@]}")"
        status=1
    fi
}
one 'huepatch ne'                'huepatch ne'                   "new${nl}line"
one "huepatch 'ne"               "huepatch \"'ne\""              "new${nl}line"
one 'huepatch --load ne'         'huepatch --load ne'            "new${nl}line"
one 'huepatch --from=ne'         'huepatch --from = ne'          "new${nl}line"
one 'huepatch with\ s'           "huepatch 'with\\ s'"           'with space'
one 'huepatch "with s'           "huepatch '\"with s'"           'with space'
exit $status
