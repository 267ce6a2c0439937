#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion, as installed, in a bash with bash-completion loaded:
# `complete -p velkora` names its function; the options, --trigger's line
# names and edges, --port's numbers and the adapters complete as a user types.
#
#   bash completion.sh <build-dir>
# shellcheck source=install_common.bash
source "$(dirname "$0")/install_common.bash"

LOADER=/usr/share/bash-completion/bash_completion
if [ ! -r "$LOADER" ]; then
  skip bash-completion
  finish
fi
PREFIX=$WORK/prefix
if ! cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1; then
  cat "$WORK/install.log"
  fail "cmake --install"
  finish
fi
SCRIPT=$PREFIX/share/bash-completion/completions/velkora
check "installed where bash-completion looks: share/bash-completion/completions/velkora" test -s "$SCRIPT"

# complete LINE: the candidates for the last word of LINE, '|' after each, as
# bash gives the words to the function (=, : and blanks split them).
cat >"$WORK/complete.bash" <<'SCRIPT'
source "$1"
source "$2"
complete -p velkora osc2vcd
compopt() { :; }  # outside a real completion there are no options to set
complete_line() {
  local line=$1 w words=() parts
  read -ra parts <<<"$line"
  for w in "${parts[@]}"; do
    while [[ $w =~ ^([^=:]*)([=:])(.*)$ ]]; do
      [[ -n ${BASH_REMATCH[1]} ]] && words+=("${BASH_REMATCH[1]}")
      words+=("${BASH_REMATCH[2]}")
      w=${BASH_REMATCH[3]}
    done
    [[ -n $w ]] && words+=("$w")
  done
  [[ $line == *" " || $line == *= || $line == *: ]] && words+=("")
  COMP_LINE=$line COMP_POINT=${#line} COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1))
  COMPREPLY=()
  local fn=_velkora
  [[ ${words[0]} == osc2vcd ]] && fn=_osc2vcd
  "$fn" "${words[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s|' "${COMPREPLY[@]}"
  echo
}
shift 2
for line in "$@"; do complete_line "$line"; done
SCRIPT
mkdir -p "$WORK/dev"
out=$(cd "$WORK" && bash "$WORK/complete.bash" "$LOADER" "$SCRIPT" \
  "velkora --tr" "velkora --trigger=n" "velkora --trigger=nACK:" "velkora --port=" "velkora --lpt1=" \
  "velkora --pu" "velkora --pulse=nS" "velkora --set=data=1,nI" "osc2vcd --wi" 2>&1)
echo "$out"
line() { sed -n "$1p" <<<"$out"; }
check "complete -p velkora" grep -qx 'complete -F _velkora velkora' <<<"$out"
check "complete -p osc2vcd" grep -qx 'complete -F _osc2vcd osc2vcd' <<<"$out"
check "--tr: --trigger=" test "$(line 3)" = "--trigger=|"
check "--trigger=n: the n lines" test "$(line 4)" = "nSTROBE:|nACK:|nAUTOFD:|nERROR:|nINIT:|nSELIN:|"
check "--trigger=nACK: the edges" test "$(line 5)" = "rise|fall|any|"
check "--port=: 1 to 4" test "$(line 6)" = "1|2|3|4|"
check "--lpt1=: the adapters" grep -q '^sim-printer|.*sim-loopback|.*ppdev:|.*io:0x378|' <<<"$(line 7)"
check "--pu: --pulse=" test "$(line 8)" = "--pulse=|"
check "--pulse=nS: the outputs only" test "$(line 9)" = "nSTROBE|nSELIN|"
check "--set=data=1,nI: the next item" test "$(line 10)" = "data=1,nINIT=|"
check "osc2vcd --wi: --wires-only" test "$(line 11)" = "--wires-only|"

# What --help lists, the completion offers: every option and every adapter.
HELP=$("$BUILD/velkora" --help)
options=$(cd "$WORK" && bash "$WORK/complete.bash" "$LOADER" "$SCRIPT" "velkora --" 2>/dev/null | tail -n 1)
for option in $(grep -oE '^  --[a-z0-9-]+' <<<"$HELP" | sort -u); do
  [ "$option" = --lpt ] && option=--lpt1
  check "completes $option" grep -qE -- "(^|\|)$option(=|\|)" <<<"$options"
done
adapters=$(cd "$WORK" && bash "$WORK/complete.bash" "$LOADER" "$SCRIPT" "velkora --lpt2=" 2>/dev/null | tail -n 1)
for adapter in $(sed -n '/^Adapters:/,/^[A-Z]/p' <<<"$HELP" | grep -oE '^  [a-z][a-z-]*:?' | sort -u); do
  check "completes the adapter $adapter" grep -qE -- "(^|\|)$adapter" <<<"$adapters"
done
finish
