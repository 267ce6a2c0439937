# SPDX-License-Identifier: MIT
# A bad day for the terminal: resized to 10×5 and back, and 1 MB of random
# bytes typed at it; afterwards the terminal is exactly as it was.
# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_begin "$@"

# The screen without what keeps moving: the live trace (columns 13 … 62 of
# rows 2 … 19) and the register values (rows 21 … 23 from column 27).
still_part() {
  screen | python3 -c '
import sys
rows = sys.stdin.read().split("\n")[:25]
for y, row in enumerate(rows, 1):
    row = row.ljust(80)
    if 2 <= y <= 19:
        row = row[:12] + " " * 50 + row[62:]
    elif 21 <= y <= 23:
        row = row[:26]
    print(row)'
}

# Every mode the program may set, as tmux tracks it: alternate screen, cursor
# shown, keypad modes, and each mouse mode.
MODES='#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag} #{mouse_any_flag} #{mouse_button_flag} #{mouse_standard_flag} #{mouse_all_flag} #{mouse_sgr_flag} #{mouse_utf8_flag}'
all_modes() { tm display-message -p -t main "$MODES"; }

# ---- resized to 10×5 and back, several times ----
run_in_pane "'$VELKORA'; echo EXIT=\$?; exec sleep 600"
wait_for 'VELKORA' 5 || fail "the splash did not come"
tm send-keys -t main Enter
wait_for 'Выход  ESC' 5 || fail "the main window did not come"
sleep 0.5
before=$(still_part)
for _ in 1 2 3 4 5; do
  tm resize-window -x 10 -y 5
  sleep 0.2
  tm resize-window -x 80 -y 25
  sleep 0.1
done
tm resize-window -x 10 -y 5
sleep 0.5
[ -n "$(program_pid)" ] && pass "10×5: still running" || fail "10×5: the program is gone"
tm resize-window -x 80 -y 25
sleep 1
after=$(still_part)
[ "$before" = "$after" ] && pass "back to 80×25: the whole screen is drawn again" \
  || fail "back to 80×25: the screen differs: $(diff <(echo "$before") <(echo "$after") | head -10)"
tm send-keys -t main Escape
expect_screen '^EXIT=0$' "Esc still ends it normally"

# ---- 1 MB of random bytes as keyboard input ----
# The program runs under a script that records the terminal's settings before
# and after it, then sleeps without reading: what is left of the input is not
# echoed, and its control keys (Ctrl+C, Ctrl+D …) do not end the pane.
seed=${VELKORA_SEED:-$RANDOM}
python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(int(sys.argv[1])).randbytes(1 << 20))' \
  "$seed" > "$WORK/junk"
cat > "$WORK/run.sh" <<RUN
trap '' INT QUIT TSTP
stty -echo
stty -a > before.txt
'$VELKORA'
echo \$? > status.txt
stty -a > after.txt
exec sleep 600
RUN
run_in_pane "bash '$WORK/run.sh'"
wait_for 'VELKORA' 5 || fail "the splash did not come"
modes_before=$(all_modes)
tm load-buffer -b junk "$WORK/junk"
tm paste-buffer -b junk -d -r -t main
# Let it chew for a while; whatever it is doing then, SIGTERM must end it.
wait_file() {  # wait_file PATH TENTHS
  local i
  for ((i = 0; i < $2; i++)); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}
wait_file "$WORK/status.txt" 200
pid=$(program_pid)  # the program under the script, if it still runs
[ -n "$pid" ] && kill -TERM "$pid"
wait_file "$WORK/status.txt" 50
if [ -e "$WORK/status.txt" ]; then
  status=$(cat "$WORK/status.txt")
  case $status in
    0 | 143) pass "random input (seed $seed): the program ended with status $status" ;;
    *) fail "random input (seed $seed): exit status $status" ;;
  esac
else
  fail "random input (seed $seed): the program did not end, not even on SIGTERM"
  [ -n "$pid" ] && kill -KILL "$pid"
fi
# tmux may still be working through the program's last output under load: give
# the pane's modes a few seconds to settle before they are judged.
for ((i = 0; i < 50; i++)); do
  [ "$(all_modes)" = "0 1 0 0 0 0 0 0 0 0" ] && break
  sleep 0.1
done
diff "$WORK/before.txt" "$WORK/after.txt" >/dev/null && pass "random input: stty -a as before" \
  || fail "random input (seed $seed): stty -a changed: $(diff "$WORK/before.txt" "$WORK/after.txt")"
[ "$(all_modes)" = "0 1 0 0 0 0 0 0 0 0" ] \
  && pass "random input: alternate screen off, cursor on, keypad and every mouse mode off" \
  || fail "random input (seed $seed): modes $(all_modes) ($MODES); at the start: $modes_before"
finish
