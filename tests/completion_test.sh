#!/usr/bin/env bash
# The shell completions of pelkor. The bash one, loaded as bash-completion
# loads it, is asked to complete command lines in a folder of sample files;
# the zsh one is read for its option specs.
#
#   completion_test.sh BASH_COMPLETION ZSH_COMPLETION PELKOR
#
# Every option that `PELKOR --help` prints must be completed by both, so an
# option added to the program without its completion fails here.
set -uo pipefail

completion=$1
zsh_completion=$2
pelkor=$3
bash_completion=/usr/share/bash-completion/bash_completion
if [[ ! -r $bash_completion ]]; then
  echo "FAIL: $bash_completion is missing: apt-get install bash-completion" >&2
  exit 1
fi
# Completions of the user's own must not take part.
export BASH_COMPLETION_USER_DIR=/nonexistent
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=/dev/null
source "$completion"

failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub "my dir"
touch a.eml b.TXT photo.jpg "my file.eml" -- --odd.txt

# Completes the words given (the last is the word under the cursor, at the
# end of the line) and prints the candidates sorted, one a line. A word "="
# stands for the '=' that readline splits off as a word of its own.
complete_words() {
  local line="" word previous=""
  for word in "$@"; do
    if [[ -n $line && $word != "=" && $previous != "=" ]]; then
      line+=" "
    fi
    line+=$word
    previous=$word
  done
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _pelkor pelkor "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

expect() {  # expect "WANTED LINES" WORD...
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  if [[ $got != "$want" ]]; then
    echo "FAIL: completing '$*'" >&2
    echo "  want: ${want//$'\n'/ | }" >&2
    echo "  got:  ${got//$'\n'/ | }" >&2
    ((failures++))
  fi
}

lines() { printf '%s\n' "$@" | LC_ALL=C sort; }

# Every option the program prints in its usage: long ones, and short ones
# standing alone ("-q", never the "-1" of NAME-1.EXT).
help_options=$("$pelkor" --help |
  grep -oP -- '--[a-z][a-z-]*|(?<![\w-])-[A-Za-z](?![\w-])' | LC_ALL=C sort -u)
if [[ -z $help_options ]]; then
  echo "FAIL: $pelkor --help prints no option" >&2
  exit 1
fi
expect "$help_options" pelkor -
expect "$(lines --batch)" pelkor --b

# Once given, an option is not offered again; --decode and --encode exclude
# each other, and so do --mime and --no-mime, and --list and --encode;
# --help and --version stand alone.
expect "$(lines --decode --encode --force --list --mime --name --no-mime --output-dir --quiet)" \
  pelkor --batch --
expect "$(lines --force --list --mime --name --no-mime --output-dir --quiet)" \
  pelkor --batch --decode --
expect "$(lines --batch --force --mime --name --no-mime --quiet)" \
  pelkor --encode --output-dir sub --
expect "$(lines --decode --encode --force --list --mime --name --no-mime --quiet)" \
  pelkor --batch --output-dir = sub --
# --mime and --no-mime exclude each other too.
expect "$(lines --force --list --name --output-dir --quiet)" \
  pelkor --batch --decode --mime --
expect "$(lines --decode --encode --list --name --quiet)" \
  pelkor --batch --force --no-mime --output-dir sub --
expect "$(lines --decode --force --mime --name --no-mime --output-dir --quiet)" \
  pelkor --batch --list --
# --name takes a name of the user's own: nothing is offered, and it is no
# FILE.
expect "" pelkor --batch --encode --name ""
expect "$(lines --batch --force --mime --no-mime --output-dir --quiet)" \
  pelkor --encode --name photo.jpg --
expect "" pelkor --help ""
expect "" pelkor --version --

# FILE: every file, whatever the mode (saved mail has many extensions);
# folders to descend into.
all_files=$(lines --odd.txt a.eml b.TXT "my dir" "my file.eml" photo.jpg sub)
expect "$all_files" pelkor ""
expect "$all_files" pelkor --batch ""
expect "$all_files" pelkor --batch --decode ""
expect "$all_files" pelkor --batch --encode ""
expect "$(lines photo.jpg)" pelkor --batch --encode p
expect "$(lines "my dir" "my file.eml")" pelkor --batch my
# After "--" a name that begins with a dash is a FILE.
expect "$(lines --odd.txt)" pelkor --batch -- --o

# --output-dir: folders only, in both spellings.
expect "$(lines "my dir" sub)" pelkor --batch --output-dir ""
expect "$(lines sub)" pelkor --batch --output-dir s
expect "$(lines "my dir" sub)" pelkor --batch --output-dir = ""

# zsh: an _arguments entry for every option ('--name[...' or '--name=[...').
zsh_options=$(grep -oE -- "-(-[a-z][a-z-]*|[A-Za-z])=?\[" "$zsh_completion" |
  sed 's/=\?\[$//' | LC_ALL=C sort -u)
if [[ $zsh_options != "$help_options" ]]; then
  echo "FAIL: the options of $zsh_completion differ from --help's" >&2
  echo "  --help: ${help_options//$'\n'/ }" >&2
  echo "  zsh:    ${zsh_options//$'\n'/ }" >&2
  ((failures++))
fi

if ((failures)); then
  echo "$failures completion cases failed" >&2
  exit 1
fi
echo "all completion cases passed"
