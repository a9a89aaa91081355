# bash completion for pelkor(1); installed as
# share/bash-completion/completions/pelkor, where bash-completion loads it.
#
# Options are offered until "--"; each only once, and not --decode with
# --encode nor --mime with --no-mime nor --list with --encode. Every mode reads any file (saved mail has many extensions, and a
# file that is not encoded text is encoded), so FILE completes every file
# name; --output-dir completes directories; "-" (standard input) is typed.

_pelkor()
{
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    --output-dir)
      _filedir -d
      return
      ;;
    --name)
      return  # any name the user makes up
      ;;
  esac
  $split && return

  local i word options_ended=false given=" "
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    if [[ $word == -- ]]; then
      options_ended=true
      break
    fi
    case $word in
      --help | --version) return ;;  # nothing follows them
      --output-dir | --name) ((i++)) ;;  # DIR, NAME: no FILE
    esac
    [[ $word == --* ]] && given+="${word%%=*} "
  done

  if ! $options_ended && [[ $cur == -* ]]; then
    local option offered=()
    for option in --batch --decode --encode --force --output-dir --name \
      --quiet --mime --no-mime --list; do
      [[ $given == *" $option "* ]] && continue
      [[ $option == --mime && $given == *" --no-mime "* ]] && continue
      [[ $option == --no-mime && $given == *" --mime "* ]] && continue
      [[ $option == --decode && $given == *" --encode "* ]] && continue
      [[ $option == --encode && $given == *" --decode "* ]] && continue
      [[ $option == --list && $given == *" --encode "* ]] && continue
      [[ $option == --encode && $given == *" --list "* ]] && continue
      offered+=("$option")
    done
    # --help and --version stand alone.
    ((cword == 1)) && offered+=(--help --version)
    COMPREPLY=($(compgen -W "${offered[*]}" -- "$cur"))
    return
  fi

  _filedir
} &&
  complete -F _pelkor pelkor
