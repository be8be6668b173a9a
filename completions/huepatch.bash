# bash completion for huepatch: the options, the labels after --set, and file names.
# Installed where bash-completion loads it on demand (completions/huepatch); its helpers
# (_init_completion, _filedir) are there then.

# The five labels of the entry window, in its order.
_huepatch_labels=("Main Screen Text" "Status Line" "Window Text" "Window Highlight" "Window Border")

# The labels that start with $1 (in any case), each with its "=", quoted for the line as the
# word was begun: in ' or " when it opens with one, else with backslashes.
_huepatch_complete_label() {
    local typed=$1 quote="" label
    case $typed in
        \'* | \"*)
            quote=${typed:0:1}
            typed=${typed:1}
            ;;
        *) typed=${typed//\\/} ;;
    esac
    local lower_typed=${typed,,}
    for label in "${_huepatch_labels[@]}"; do
        [[ ${label,,} == "$lower_typed"* ]] || continue
        if [[ -n $quote ]]; then
            COMPREPLY+=("$quote$label=")
        else
            COMPREPLY+=("$(printf '%q' "$label")=")
        fi
    done
    # A label goes on with its value: no blank after the "=".
    compopt -o nospace 2>/dev/null
}

# The word as the shell will take it, in REPLY: quotes and backslashes taken off (no eval:
# the word may hold anything).
_huepatch_unquote() {
    local word=$1 out="" i
    case $word in
        \'*)
            word=${word#\'}
            REPLY=${word%\'}
            ;;
        \"*)
            word=${word#\"}
            REPLY=${word%\"}
            ;;
        *)
            for ((i = 0; i < ${#word}; i++)); do
                [[ ${word:i:1} == \\ ]] && ((i++))
                out+=${word:i:1}
            done
            REPLY=$out
            ;;
    esac
}

# The names that start with the word, as _filedir offers them, but from a glob: compgen
# gives one name a line, so a name with a line feed in it would come apart. readline quotes
# each as it inserts it (-o filenames).
_huepatch_filedir() {
    _huepatch_unquote "$cur"
    local typed=$REPLY reset
    # ~ and ~user are bash-completion's to expand.
    if [[ $typed == \~* ]]; then
        _filedir
        return
    fi
    reset=$(shopt -p nullglob dotglob)
    shopt -s nullglob dotglob
    local names=("$typed"*)
    eval "$reset"
    ((${#names[@]} > 0)) || return
    compopt -o filenames 2>/dev/null
    COMPREPLY+=("${names[@]}")
}

_huepatch() {
    local cur prev words cword
    _init_completion -n = || return

    # After "--" every word is a name.
    local i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && { _huepatch_filedir; return; }
    done

    # A long option may be shortened to any prefix that names it alone.
    if [[ $prev == --s* && --set == "$prev"* ]]; then
        [[ $cur == *=* ]] || _huepatch_complete_label "$cur"
        return
    fi
    if [[ ($prev == --f* && --from == "$prev"*) || ($prev == --lo* && --load == "$prev"*) ]]; then
        _huepatch_filedir
        return
    fi

    case $cur in
        --set=*)
            # Readline replaces only what follows the "=" (a word break).
            local setting=${cur#--set=}
            [[ $setting == *=* ]] || _huepatch_complete_label "$setting"
            return
            ;;
        --from=* | --load=*)
            cur=${cur#*=}
            _huepatch_filedir
            return
            ;;
        -*)
            COMPREPLY=($(compgen -W '--list --check --fix --set --from --load --help --version -h -V --' \
                -- "$cur"))
            return
            ;;
    esac
    _huepatch_filedir
}
complete -F _huepatch huepatch
