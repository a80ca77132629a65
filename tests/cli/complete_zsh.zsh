# complete_zsh.zsh FUNCTIONS FOLDER LINE: completes LINE in an interactive zsh on a pseudo-terminal,
# with the completion functions in FUNCTIONS, in FOLDER. Prints "MATCH: " and each match offered, among
# whatever else the terminal shows (an error in the completion among it); the shell ends after one
# completion.
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
# Every match offered goes through compadd; calls that only ask which would match are left alone.
# The marker is made when it is printed, so that the terminal's echo of this definition has none.
zpty -w z 'compadd() {
  if [[ ${(j: :)@} == *-[OAD]\ * ]]; then builtin compadd "$@"; return; fi
  local -a found; builtin compadd -O found "$@"; (( $#found )) && print -rl -- "${(U):-match}: "${^found}
  builtin compadd "$@"
}'
zpty -w z 'comppostfuncs=(exit)'
zpty -w z "cd ${(q)2}"
zpty -w z 'bindkey "^I" complete-word'
zpty -n -w z "$3"$'\t'
while zpty -r z line; do print -r -- "${line%$'\r'}"; done
