# Bash completion for sonquet-host: commands and each command's options
# (read from its --help, so they follow the program as built), module, type,
# output type, setting and signal names, and file names where files go.

_sonquet_host() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD-1]}
  local program=${COMP_WORDS[0]}
  local commands
  commands=$("$program" --help 2>/dev/null | sed -n '/^Subcommands:/,$s/^  \([a-z]\+\) .*/\1/p')
  local modules="bass-boost variable-filters 0 1"
  local types="global-preamp lowpass highpass bandpass notch lowshelf highshelf peaking"

  # The command is the first word that is neither an option nor its value.
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --plugin) ((i++)) ;;
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done

  case $previous in
    --module) COMPREPLY=($(compgen -W "$modules" -- "$current")); return ;;
    --output-type)
      local types
      types=$("$program" process --help 2>/dev/null |
        sed -n 's/^ *--output-type [A-Z]* *[^:]*: \([a-z0-9, ]*\);.*/\1/p' | tr -d ,)
      COMPREPLY=($(compgen -W "$types" -- "$current")); return ;;
    --type) COMPREPLY=($(compgen -W "$types" -- "$current")); return ;;
    --plugin) COMPREPLY=($(compgen -f -- "$current")); return ;;
    --out-dir) COMPREPLY=($(compgen -d -- "$current")); return ;;
    --frequency | --gain | --q | --block | --rate | --channels | --seconds | --level | --seed)
      return ;;
  esac

  if [[ $current == -* ]]; then
    local options
    options=$("$program" $command --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u)
    # Every command's help names --help itself.
    COMPREPLY=($(compgen -W "$options" -- "$current"))
    return
  fi

  case $command in
    "") COMPREPLY=($(compgen -W "$commands" -- "$current")) ;;
    configure | about) COMPREPLY=($(compgen -W "$modules" -- "$current")) ;;
    plot)
      if [[ $previous == plot ]]; then
        COMPREPLY=($(compgen -W "$modules" -- "$current"))
      else
        COMPREPLY=($(compgen -f -- "$current"))
      fi ;;
    settings)
      case $previous in
        settings) COMPREPLY=($(compgen -W "set reset" -- "$current")) ;;
        set | reset) COMPREPLY=($(compgen -W "frequency gain q type" -- "$current")) ;;
        type) COMPREPLY=($(compgen -W "$types" -- "$current")) ;;
      esac ;;
    generate)
      if [[ $previous == generate ]]; then
        COMPREPLY=($(compgen -W "sweep impulse pink demo" -- "$current"))
      else
        COMPREPLY=($(compgen -f -- "$current"))
      fi ;;
    *) COMPREPLY=($(compgen -f -- "$current")) ;;
  esac
}
complete -o filenames -F _sonquet_host sonquet-host
