# SPDX-License-Identifier: MIT
# keyecho in a real terminal: it draws, keys and clicks arrive as the console
# delivers them, and the shell's screen comes back with the exit status.
# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_begin "$@"

start_shell
type_line "echo MARK-BEFORE"
wait_for '^MARK-BEFORE$' 10 || fail "the shell did not run 'echo MARK-BEFORE'"  # no typing ahead into its output
type_line "'$KEYECHO'; echo EXIT=\$?"
expect_screen '^ keyecho: keys and pointer' "keyecho draws its screen"
expect_screen 'Кириллица: АБВ жЖ ё  рамки: ║═╬ ┌─┐ ░▒▓█' "CP866 text and frames shown as Unicode"
expect_screen 'pointer device: yes' "the mouse is reported present"
[ "$(pane_modes)" = "1 1 1 0" ] && pass "alternate screen, button-event mouse and SGR on, cursor hidden" \
  || fail "pane modes while running: $(pane_modes)"

# Row 24 shows foregrounds 0 … F and backgrounds 0 … 7 by their digits: text-mode
# blue (1) must come out as the terminal's blue, red (4) as red, and so on.
colours=$(tm capture-pane -p -e -t main -S 23 -E 23)
wanted=($'\e[34m1' $'\e[31m4' $'\e[33m6' $'\e[37m7' $'\e[44m1' $'\e[41m4' $'\e[5m')
case $PANE_TERM in *256color) wanted+=($'\e[94m9' $'\e[93mE' $'\e[97mF') ;; esac
for want in "${wanted[@]}"; do
  case $colours in
    *"$want"*) pass "colour ${want#?}" ;;
    *) fail "colour ${want#?} missing in row 24: $(printf '%q' "$colours")" ;;
  esac
done

key() {  # key TMUX-KEY EXPECTED-LINE
  tm send-keys -t main "$1"
  sleep 0.1  # longer than the Esc delay: a key after Esc is not read as Alt+key
  expect_screen "^ $2 *\$" "$1 arrives as $2"
}
key a "KEY 97"
key Up "KEY 0 72"
key Left "KEY 0 75"
key PPage "KEY 0 73"
key DC "KEY 0 83"
key F1 "KEY 0 59"
key F4 "KEY 0 62"
key F10 "KEY 0 68"
key F12 "KEY 0 134"
key Escape "KEY 27"
key BTab "KEY 0 15"
key C-a "KEY 1"
key C-c "KEY 3"   # a keystroke, not an interrupt
key C-s "KEY 19"  # no flow control
key C-v "KEY 22"  # no literal-next
key M-x "KEY 0 45"
key Enter "KEY 13"
key BSpace "KEY 8"

tm send-keys -t main -H d0 b6  # 'ж' in UTF-8
expect_screen '^ KEY 166 *$' "Cyrillic letter arrives as its CP866 code"

tm send-keys -t main -H 1b 5b 3c 30 3b 31 30 3b 35 4d 1b 5b 3c 30 3b 31 30 3b 35 6d  # SGR press+release at 10,5
expect_screen '^ MOUSE 10 5 1 *$' "SGR click: the press arrives"
expect_screen '^ MOUSE 10 5 0 *$' "SGR click: the release arrives"
tm send-keys -t main -H 1b 5b 4d 22 39 2a 1b 5b 4d 23 39 2a  # X10 right press+release at 25,10
expect_screen '^ MOUSE 25 10 2 *$' "X10 right press arrives"
expect_screen '^ MOUSE 25 10 0 *$' "X10 release arrives"

# A drag: press at 5,7, move to 8,7 with the button held, release there.
tm send-keys -t main -H 1b 5b 3c 30 3b 35 3b 37 4d 1b 5b 3c 33 32 3b 38 3b 37 4d 1b 5b 3c 30 3b 38 3b 37 6d
if wait_for '^ MOUSE 8 7 0 *$' 5 && screen | sed 's/ *$//' | tr '\n' '|' | grep -q '| MOUSE 5 7 1| MOUSE 8 7 1| MOUSE 8 7 0|'; then
  pass "a drag arrives as press, move with the button held, release"
else
  fail "a drag arrives as press, move with the button held, release"
fi

tm send-keys -t main -H 1b 5b 39 39 7e  # an unknown sequence
tm send-keys -t main b
expect_screen '^ KEY 98 *$' "key after an unknown sequence"
if screen | grep -Eq '^ KEY (91|57|126) *$'; then fail "unknown sequence leaked characters"; else pass "unknown sequence dropped"; fi

tm send-keys -t main -l 'paste'  # many keys in one write arrive one by one, in order
if wait_for '^ KEY 101 *$' 5 && screen | sed 's/ *$//' | tr '\n' '|' | grep -q '| KEY 112| KEY 97| KEY 115| KEY 116| KEY 101|'; then
  pass "a paste arrives key by key in order"
else
  fail "a paste arrives key by key in order"
fi

tm send-keys -t main q
expect_screen '^EXIT=0$' "q ends keyecho with status 0"
expect_screen '^\$ echo MARK-BEFORE' "the shell's screen is back"
[ "$(pane_modes)" = "0 0 0 1" ] && pass "alternate screen, mouse modes off, cursor shown" \
  || fail "pane modes after exit: $(pane_modes)"
finish
