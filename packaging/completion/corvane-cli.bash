# bash completion for corvane-cli: commands, their subcommands, and the names the program
# knows (playlists, movies, game-save backups, photo albums, bookmark collections), read from
# corvane-cli's own lists so that they are the ones of this user.

_corvane_cli_names() {  # kind
    local cli=${COMP_WORDS[0]}
    case "$1" in
        commands) "$cli" --help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z-][a-z-]*\) .*/\1/p' ;;
        playlists) "$cli" playlists 2>/dev/null | sed -n 's/^\[.\] \([^\t]*\)\t.*/\1/p' ;;
        movies) "$cli" movies 2>/dev/null | sed -n 's/^\(M4V[0-9A-Za-z]*\) .*/\1/p' ;;
        saves) "$cli" backups 2>/dev/null | sed -n 's/^  Folder: \(.*\)$/\1/p' ;;
        sets) "$cli" backups 2>/dev/null | awk -v save="$2" '
                  /^  Folder: / { on = (substr($0, 11) == save) }
                  on && /^    [0-9]/ { sub(/^    /, ""); sub(/\t.*/, ""); print }' ;;
        albums) "$cli" photos 2>/dev/null | sed -n 's/^\[.\] \([^\t]*\)\t.*/\1/p' ;;
        collections) "$cli" bookmarks 2>/dev/null | sed -n 's/^\[.\] \([^\t]*\)\t.*/\1/p' ;;
        keys) "$cli" config --help 2>/dev/null | sed -n 's/^  \([A-Z][A-Za-z]*\)\(_N\)\{0,1\}  *[A-Z][a-z]*  .*/\1\2/p' | sed 's/_N$/_0/' ;;
    esac
}

# Offers each line of the list as one word, quoted as the command line needs.
_corvane_cli_offer() {
    local line cur=$1
    shift
    local IFS=$'\n'
    for line in $*; do
        if [[ "$line" == "$cur"* ]]; then COMPREPLY+=("$(printf '%q' "$line")"); fi
    done
}

_corvane_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    # The command is the first word after the options; what follows are its arguments.
    local i command="" first=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        case "${COMP_WORDS[i]}" in
            -*) ;;
            *) command=${COMP_WORDS[i]}; first=$i; break ;;
        esac
    done
    if [ -z "$command" ]; then
        if [[ "$cur" == -* ]]; then
            COMPREPLY=($(compgen -W "--yes --version --help" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(_corvane_cli_names commands)" -- "$cur"))
        fi
        return 0
    fi
    local position=$((COMP_CWORD - first)) sub=${COMP_WORDS[first + 1]:-}
    case "$command" in
        playlists)
            if [ $position = 1 ]; then COMPREPLY=($(compgen -W "choose" -- "$cur"));
            elif [ "$sub" = choose ]; then _corvane_cli_offer "$cur" "$(_corvane_cli_names playlists)"; fi ;;
        music)
            [ $position = 1 ] && COMPREPLY=($(compgen -W "sources" -- "$cur")) ;;
        movies)
            if [ $position = 1 ]; then COMPREPLY=($(compgen -W "add choose remove" -- "$cur"));
            elif [ "$sub" = add ]; then COMPREPLY=($(compgen -f -- "$cur")); compopt -o filenames 2>/dev/null;
            elif [ "$sub" = choose ]; then COMPREPLY=($(compgen -W "--none $(_corvane_cli_names movies)" -- "$cur"));
            elif [ "$sub" = remove ] && [ $position = 2 ]; then COMPREPLY=($(compgen -W "$(_corvane_cli_names movies)" -- "$cur")); fi ;;
        backups)
            if [ $position = 1 ]; then COMPREPLY=($(compgen -W "restore remove" -- "$cur"));
            elif [ $position = 2 ]; then _corvane_cli_offer "$cur" "$(_corvane_cli_names saves)";
            elif [ "$sub" = restore ] && [ $position = 3 ]; then
                COMPREPLY=($(compgen -W "$(_corvane_cli_names sets "${COMP_WORDS[first + 2]}")" -- "$cur")); fi ;;
        photos)
            if [ $position = 1 ]; then COMPREPLY=($(compgen -W "add remove check uncheck" -- "$cur"));
            elif [ "$sub" = add ] && [ $position = 2 ]; then COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null;
            elif [ "$sub" != add ] && [ $position = 2 ]; then _corvane_cli_offer "$cur" "$(_corvane_cli_names albums)"; fi ;;
        bookmarks)
            if [ $position = 1 ]; then COMPREPLY=($(compgen -W "choose" -- "$cur"));
            elif [ "$sub" = choose ]; then _corvane_cli_offer "$cur" "$(_corvane_cli_names collections)"; fi ;;
        sync)
            COMPREPLY=($(compgen -W "--dry-run --list --help" -- "$cur")) ;;
        config)
            if [ $position = 1 ]; then COMPREPLY=($(compgen -W "get set" -- "$cur"));
            elif [ $position = 2 ]; then COMPREPLY=($(compgen -W "$(_corvane_cli_names keys)" -- "$cur"));
            elif { [ "$sub" = get ] && [ $position = 3 ]; } || { [ "$sub" = set ] && [ $position = 4 ]; }; then
                COMPREPLY=($(compgen -W "Corvane Profile Music Photos Movies Bookmarks" -- "$cur")); fi ;;
        *)
            [ $position = 1 ] && COMPREPLY=($(compgen -W "--help" -- "$cur")) ;;
    esac
    return 0
}
complete -F _corvane_cli corvane-cli
