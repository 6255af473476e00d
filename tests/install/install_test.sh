#!/usr/bin/env bash
# Installs the build into a scratch prefix with `cmake --install` and checks what a user gets:
# the programs run from there, the manual pages read cleanly and name every option and command
# that the programs' --help name, and the bash completion offers them too.
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/kinovaly-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

tool=$prefix/bin/kinovaly-tool
man1=$prefix/share/man/man1
completion=$prefix/share/bash-completion/completions/kinovaly-tool
for file in "$tool" "$man1/kinovaly-tool.1" "$completion"; do
  [ -e "$file" ] || fail "$file is not installed"
done
programs=(kinovaly-tool)
if [ -e "$build/src/host/kinovaly" ] || [ -e "$prefix/bin/kinovaly" ]; then
  programs+=(kinovaly)
  for file in "$prefix/bin/kinovaly" "$man1/kinovaly.1" \
    "$prefix/share/xscreensaver/config/kinovaly.xml"; do
    [ -e "$file" ] || fail "$file is not installed"
  done
fi
[ "$failures" -eq 0 ] || exit 1
"$tool" --help >/dev/null || fail "the installed kinovaly-tool does not run"

# A manual page as text, without hyphenation or line breaks inside words.
page() { groff -man -Tascii -rLL=400n -rHY=0 "$man1/$1.1" 2>/dev/null | col -b; }
# The options a --help text lists (the lines that start with them), each once; -h stands for
# --help, which every command takes.
options() {
  grep -E '^ +-' | sed -E 's/^ +//; s/ {2,}.*//' | grep -oE -- '(^|, )--?[a-z][a-z-]*' |
    sed 's/^, //' | grep -vxE -- '-h|--help' | sort -u
}

# Whether a page describes an option: a paragraph starts with it.
described() { grep -qE -- "^ +(-[a-z], )?$1( |,|\$)"; }

for program in "${programs[@]}"; do
  lint=$(groff -man -ww -z "$man1/$program.1" 2>&1)
  [ -z "$lint" ] || fail "$program.1 does not read cleanly: $lint"
done

commands=$("$tool" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p')
[ -n "$commands" ] || fail "kinovaly-tool --help lists no commands"
toolPage=$(page kinovaly-tool)
for command in $commands; do
  grep -qE "^   $command( |$)" <<<"$toolPage" || fail "kinovaly-tool.1 has no section for $command"
  offered=$(bash -c 'source "$1"; COMP_WORDS=(kinovaly-tool "$2" -); COMP_CWORD=2; _kinovaly_tool
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$command")
  for option in $("$tool" "$command" --help | options); do
    described "$option" <<<"$toolPage" || fail "kinovaly-tool.1 does not describe $command $option"
    grep -qxF -- "$option" <<<"$offered" || fail "the completion does not offer $command $option"
  done
done
offered=$(bash -c 'source "$1"; COMP_WORDS=(kinovaly-tool ""); COMP_CWORD=1; _kinovaly_tool
  printf "%s\n" "${COMPREPLY[@]}"' _ "$completion")
for command in $commands; do
  grep -qxF "$command" <<<"$offered" || fail "the completion does not offer the command $command"
done

if [[ " ${programs[*]} " == *" kinovaly "* ]]; then
  playerPage=$(page kinovaly)
  for option in $("$prefix/bin/kinovaly" --help | options); do
    described "$option" <<<"$playerPage" || fail "kinovaly.1 does not describe $option"
  done
fi

for program in "${programs[@]}"; do
  grep -q '^EXIT STATUS' <<<"$(page "$program")" || fail "$program.1 has no EXIT STATUS"
done
[ "$failures" -eq 0 ] && echo "installed and checked: ${programs[*]}"
exit $((failures > 0))
