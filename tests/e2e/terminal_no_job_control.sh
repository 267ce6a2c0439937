# Started straight as a pane's command, with no shell that has job control: the
# process group is orphaned, so Ctrl+Z must do nothing at all. Bursts of Ctrl+S,
# Ctrl+Z and Ctrl+Q neither stop the output nor hang the program.
. "$(dirname "$0")/terminal_common.bash"

# burst N: N rounds of Ctrl+S, Ctrl+Z, Ctrl+Q, first all in one go, then each
# key on its own, so that some arrive while the program handles the one before.
burst() {
  local keys=() i
  for ((i = 0; i < $1; i++)); do keys+=(C-s C-z C-q); done
  T send-keys -t 0 "${keys[@]}"
  for ((i = 0; i < $1; i++)); do T send-keys -t 0 C-z; T send-keys -t 0 C-s; T send-keys -t 0 C-q; done
}

run_in_pane "'$KEYECHO'; echo EXIT=\$?; exec sleep 600"
wait_for '^ keyecho: keys and pointer' 5 || { fail "keyecho did not start"; finish; }
modes_before=$(pane_modes)
keypad_before=$(T display-message -p -t 0 '#{keypad_cursor_flag} #{keypad_flag}')
T send-keys -t 0 a
expect_screen '^ KEY 97 *$' "a key before the burst"
events=$(screen_text | sed -n 's/^ events: \([0-9]*\).*/\1/p')
burst 40
# Every Ctrl+S and Ctrl+Q arrives as a key, no Ctrl+Z does anything.
expect_screen "^ events: $((events + 160)) *\$" "Ctrl+S and Ctrl+Q arrive as keys, Ctrl+Z is ignored"
[ "$(pane_modes)" = "$modes_before" ] && pass "the screen modes stay as they were" \
  || fail "pane modes after the burst: $(pane_modes), before: $modes_before"
[ "$(T display-message -p -t 0 '#{keypad_cursor_flag} #{keypad_flag}')" = "$keypad_before" ] \
  && pass "the keypad mode stays as it was" || fail "keypad mode changed by Ctrl+Z"
T send-keys -t 0 b
expect_screen '^ KEY 98 *$' "keys still arrive after the burst"
kill -TERM "$(program_pid)"
expect_screen '^EXIT=143$' "SIGTERM still ends it at once"
[ "$(pane_modes)" = "0 0 0 1" ] && pass "the terminal is restored" || fail "pane modes after exit: $(pane_modes)"

# The main program: a burst in its main window, then Esc still ends it normally.
run_in_pane "'$VELKORA'; echo EXIT=\$?; exec sleep 600"
T send-keys -t 0 Enter  # past the splash
sleep 1
burst 40
sleep 0.5
T send-keys -t 0 Escape
expect_screen '^EXIT=0$' "velkora still answers Esc after the burst"
[ "$(pane_modes)" = "0 0 0 1" ] && pass "velkora: the terminal is restored" \
  || fail "velkora: pane modes after exit: $(pane_modes)"
finish
