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

_huepatch() {
    local cur prev words cword
    _init_completion -n = || return

    # After "--" every word is a name.
    local i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && { _filedir; return; }
    done

    # A long option may be shortened to any prefix that names it alone.
    if [[ $prev == --s* && --set == "$prev"* ]]; then
        [[ $cur == *=* ]] || _huepatch_complete_label "$cur"
        return
    fi
    if [[ ($prev == --f* && --from == "$prev"*) || ($prev == --lo* && --load == "$prev"*) ]]; then
        _filedir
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
            _filedir
            return
            ;;
        -*)
            COMPREPLY=($(compgen -W '--list --check --fix --set --from --load --history --undo
                --help --version -h -V --' \
                -- "$cur"))
            return
            ;;
    esac
    _filedir
}
complete -F _huepatch huepatch
