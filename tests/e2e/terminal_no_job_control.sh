# SPDX-License-Identifier: MIT
# Started straight as a pane's command, with no shell that has job control: the
# process group is orphaned, so Ctrl+Z must do nothing at all. Bursts of Ctrl+S,
# Ctrl+Z and Ctrl+Q neither stop the output nor hang the program.
# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_begin "$@"

# burst N: N rounds of Ctrl+S, Ctrl+Z, Ctrl+Q, first all in one go, then each
# key on its own, so that some arrive while the program handles the one before.
burst() {
  local keys=() i
  for ((i = 0; i < $1; i++)); do keys+=(C-s C-z C-q); done
  tm send-keys -t main "${keys[@]}"
  for ((i = 0; i < $1; i++)); do tm send-keys -t main C-z; tm send-keys -t main C-s; tm send-keys -t main C-q; done
}

run_in_pane "'$KEYECHO'; echo EXIT=\$?; exec sleep 600"
wait_for '^ keyecho: keys and pointer' 5 || { fail "keyecho did not start"; finish; }
modes_before=$(pane_modes)
keypad_before=$(tm display-message -p -t main '#{keypad_cursor_flag} #{keypad_flag}')
tm send-keys -t main a
expect_screen '^ KEY 97 *$' "a key before the burst"
events=$(screen | sed -n 's/^ events: \([0-9]*\).*/\1/p')
burst 40
# Every Ctrl+S and Ctrl+Q arrives as a key, no Ctrl+Z does anything.
expect_screen "^ events: $((events + 160)) *\$" "Ctrl+S and Ctrl+Q arrive as keys, Ctrl+Z is ignored"
[ "$(pane_modes)" = "$modes_before" ] && pass "the screen modes stay as they were" \
  || fail "pane modes after the burst: $(pane_modes), before: $modes_before"
[ "$(tm display-message -p -t main '#{keypad_cursor_flag} #{keypad_flag}')" = "$keypad_before" ] \
  && pass "the keypad mode stays as it was" || fail "keypad mode changed by Ctrl+Z"
tm send-keys -t main b
expect_screen '^ KEY 98 *$' "keys still arrive after the burst"
kill -TERM "$(program_pid)"
expect_screen '^EXIT=143$' "SIGTERM still ends it at once"
[ "$(pane_modes)" = "0 0 0 1" ] && pass "the terminal is restored" || fail "pane modes after exit: $(pane_modes)"

# The main program: a burst in its main window, then Esc still ends it normally.
run_in_pane "'$VELKORA'; echo EXIT=\$?; exec sleep 600"
tm send-keys -t main Enter  # past the splash
sleep 1
burst 40
sleep 0.5
tm send-keys -t main Escape
expect_screen '^EXIT=0$' "velkora still answers Esc after the burst"
[ "$(pane_modes)" = "0 0 0 1" ] && pass "velkora: the terminal is restored" \
  || fail "velkora: pane modes after exit: $(pane_modes)"
finish
