# complete_bash.sh SCRIPT FOLDER WORD...: what bash offers for the last WORD typed after the others,
# with bash-completion's helpers and the completion SCRIPT loaded, in FOLDER; one match a line.
source /usr/share/bash-completion/bash_completion
source "$1"
cd "$2" || exit 1
shift 2
compopt() { :; }  # outside a completion readline started there are no options to set
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
_tessaline_convert tessaline-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
