# SPDX-License-Identifier: MIT
# The terminal comes back on every way out: signals that end the program, a
# crash, Ctrl+Z and fg; a terminal too small shows a notice until it grows.
# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_begin "$@"

start_shell
type_line "ulimit -c 0"

# Each signal: the program ends by that signal (the shell shows 128 + its
# number) and the shell's screen comes back with its modes. The status is asked
# for on a line of its own: a shell drops the rest of a command line whose
# program was ended by SIGINT, as it does on Ctrl+C.
for case in "TERM 143" "INT 130" "HUP 129" "USR1 138" "ALRM 142" "SEGV 139" "ILL 132" "QUIT 131"; do
  set -- $case
  type_line "clear; echo MARK-$1; '$KEYECHO'"
  if ! wait_for '^ keyecho: keys and pointer' 5; then fail "keyecho did not start for SIG$1"; continue; fi
  pid=$(program_pid)
  kill -s "$1" "$pid"
  wait_gone '^ keyecho: keys and pointer' 5
  type_line 'echo EXIT=$?'
  expect_screen "^EXIT=$2\$" "SIG$1 ends it with status $2"
  expect_screen "^MARK-$1\$" "SIG$1: the shell's screen is back"
  [ "$(pane_modes)" = "0 0 0 1" ] && pass "SIG$1: alternate screen, mouse modes off, cursor shown" \
    || fail "SIG$1: pane modes after exit: $(pane_modes)"
done

# Ctrl+Z stops it with the shell's screen shown; fg brings its screen back whole.
type_line "clear; echo MARK-STOP"
# The next line only once this one has run: typed ahead, the terminal would
# echo it into the middle of this one's output.
wait_for '^MARK-STOP$' 10 || fail "the shell did not run 'echo MARK-STOP'"
type_line "'$KEYECHO'"  # alone: a stopped job would let a following command run
wait_for '^ keyecho: keys and pointer' 5 || fail "keyecho did not start for Ctrl+Z"
tm send-keys -t main a
expect_screen '^ KEY 97 *$' "a key before Ctrl+Z"
keypad() { tm display-message -p -t main '#{keypad_cursor_flag} #{keypad_flag}'; }
keypad_before=$(keypad)
tm send-keys -t main C-z
expect_screen 'Stopped' "Ctrl+Z suspends to the shell"
expect_screen '^MARK-STOP$' "the shell's screen is shown while stopped"
[ "$(pane_modes)" = "0 0 0 1" ] && pass "stopped: alternate screen and mouse off" \
  || fail "stopped: pane modes $(pane_modes)"
type_line "fg"
expect_screen '^ keyecho: keys and pointer' "fg redraws the screen"
expect_screen '^ KEY 97 *$' "fg redraws what was there"
[ "$(pane_modes)" = "1 1 1 0" ] && pass "resumed: alternate screen and mouse back" \
  || fail "resumed: pane modes $(pane_modes)"
[ "$(keypad)" = "$keypad_before" ] && pass "resumed: keypad mode as before ($keypad_before)" \
  || fail "resumed: keypad mode $(keypad), before: $keypad_before"
tm send-keys -t main b
expect_screen '^ KEY 98 *$' "keys arrive after fg"

# Too small, then large enough again.
tm resize-window -x 70 -y 20
expect_screen '^Нужен терминал не меньше 80×25 \(сейчас 70×20\)$' "a small terminal shows the notice with both sizes"
tm send-keys -t main c  # typed while the screen cannot be seen: dropped
sleep 0.3
tm resize-window -x 100 -y 30
expect_screen '^ keyecho: keys and pointer' "drawing resumes when it grows"
wait_gone 'Нужен терминал' 5 && pass "the notice is gone" || fail "the notice stays"
screen | grep -Eq '^ KEY 99 *$' && fail "a key typed while too small was acted on" \
  || pass "keys typed while too small are dropped"
tm send-keys -t main d
expect_screen '^ KEY 100 *$' "keys arrive again once it is large enough"
tm send-keys -t main q
wait_gone '^ keyecho: keys and pointer' 5
type_line 'echo EXIT=$?'
expect_screen '^EXIT=0$' "q still ends it with status 0"
finish
