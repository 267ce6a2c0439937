# SPDX-License-Identifier: MIT
# The first run in an ordinary terminal: a way out of a terminal that is one
# row short, NO_COLOR drawn without any colour yet with the focus visible, a
# terminal type that cannot move the cursor refused, a vt100 left blank at the
# end, and the mouse wheel.
# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_begin "$@"

# attr_at ROW COLUMN: the renditions tmux holds for one cell (1-based), as letters
# b bold, d dim, u underline, k blink, r reverse; "colour" if a colour is set.
attr_at() {
  tm capture-pane -p -e -t main | python3 -c '
import re, sys
y, x = int(sys.argv[1]), int(sys.argv[2])
names = {1: "b", 2: "d", 4: "u", 5: "k", 7: "r"}
flags, colour = set(), False
for row, line in enumerate(sys.stdin.read().split("\n")[:y], 1):
    col, i = 0, 0
    while i < len(line):
        m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
        if m:
            for p in [int(v) if v else 0 for v in m.group(1).split(";")]:
                if p == 0: flags, colour = set(), False
                elif p in names: flags.add(names[p])
                elif p == 22: flags -= {"b", "d"}
                elif p in (24, 25, 27): flags.discard({24: "u", 25: "k", 27: "r"}[p])
                elif p in (39, 49): pass
                elif 30 <= p <= 48 or 90 <= p <= 107: colour = True
            i += len(m.group(0))
            continue
        col += 1
        if row == y and col == x:
            print("".join(sorted(flags)) + (" colour" if colour else "") or "plain")
            sys.exit()
        i += 1
print("plain")' "$1" "$2"
}

# differ WHAT ROW1 COL1 ROW2 COL2: the two cells differ in reverse video or
# underline, not in weight alone.
differ() {
  local a b
  a=$(attr_at "$2" "$3")
  b=$(attr_at "$4" "$5")
  if [ "${a//[^ru]/}" != "${b//[^ru]/}" ]; then pass "$1 ($a / $b)"; else fail "$1: '$a' / '$b'"; fi
}

# SGR sequences that set a colour (30-38, 40-48, 90-107; 39 and 49 only reset
# to the terminal's own) in a file of terminal bytes.
colour_sgr() {
  python3 -c '
import re, sys
data = open(sys.argv[1], "rb").read().decode("utf-8", "replace")
found = [s for s in re.findall(r"\x1b\[([0-9;:]*)m", data)
         if any(p and int(p) not in (39, 49) and (30 <= int(p) <= 48 or 90 <= int(p) <= 107)
                for p in re.split("[;:]", s))]
print(len(found))' "$1"
}

# leave: Esc until the program has ended (help windows close first).
leave() {
  for _ in 1 2 3 4; do
    tm send-keys -t main Escape
    wait_for '^EXIT=' 1 && return 0
  done
  return 1
}

# text_row ROW: the help text part of one screen row (the scroll bar left out).
text_row() {
  local line
  line=$(screen | sed -n "${1}p")
  printf '%s\n' "${line:0:74}"
}

start_shell
type_line "stty -g >'$WORK/stty.before'"

# ---- one row short: the notice, dropped keys, Ctrl+C ----------------------------
tm resize-window -x 80 -y 24
type_line "clear; echo MARK; '$VELKORA'; echo EXIT=\$?"
expect_screen '^Нужен терминал не меньше 80×25 \(сейчас 80×24\)$' "80×24: the notice names the size needed and the size now"
expect_screen '^Увеличьте окно или нажмите Ctrl\+C для выхода$' "80×24: the notice names the way out"
tm send-keys -t main Escape
sleep 0.3
tm send-keys -t main q
sleep 0.5
if [ -n "$(program_pid)" ] && wait_for '^Нужен терминал' 1; then
  pass "Esc and q on the notice do nothing"
else
  fail "Esc or q on the notice ended the program"
fi
tm send-keys -t main C-c
expect_screen '^EXIT=130$' "Ctrl+C on the notice ends the program with status 130"
expect_screen '^MARK$' "Ctrl+C: the shell's screen is back"
expect_modes "0 0 0 1" "Ctrl+C: alternate screen and mouse modes off, cursor shown"
type_line "clear; stty -g | cmp -s - '$WORK/stty.before' && echo STTY-SAME"
expect_screen '^STTY-SAME$' "Ctrl+C: the terminal modes are as the shell left them"

# ---- one row short, then large enough ---------------------------------------------
type_line "clear; '$VELKORA'; echo EXIT=\$?"
expect_screen '^Нужен терминал не меньше 80×25' "80×24 again: the notice"
tm resize-window -x 30 -y 6
expect_screen '^\(сейчас 30×6\)$' "30×6: the notice wraps at blanks and names the new size"
expect_screen '^Ctrl\+C для выхода$' "30×6: the way out is still shown"
tm resize-window -x 80 -y 25
expect_screen 'VELKORA .*- монитор порта LPT' "grown to 80×25: the splash"
tm send-keys -t main Enter
expect_screen 'Выход  ESC' "the main window after the splash"
tm send-keys -t main Escape
expect_screen '^EXIT=0$' "Esc in the main window ends it with status 0"

# ---- NO_COLOR: no colour at all, every distinction kept ---------------------------
type_line "clear"
tm pipe-pane -t main -o "cat >>'$WORK/bytes'"
type_line "NO_COLOR=1 '$VELKORA'; echo EXIT=\$?"
expect_screen 'VELKORA .*- монитор порта LPT' "NO_COLOR: the splash"
tm send-keys -t main Enter
expect_screen 'Выход  ESC' "NO_COLOR: the main window"
sleep 0.3
differ "NO_COLOR: the current menu item against the next one" 4 68 5 68
tm send-keys -t main End Enter
expect_screen 'Выйти в DOS' "NO_COLOR: the exit prompt"
sleep 0.3
differ "NO_COLOR: the focused answer of the exit prompt against the other" 13 23 13 36
tm send-keys -t main Right
sleep 0.3
differ "NO_COLOR: the focus moved to the other answer" 13 36 13 23
tm send-keys -t main Enter  # "Нет": back in the main window
wait_gone 'Выйти в DOS' 5 || fail "NO_COLOR: the exit prompt did not close"
tm send-keys -t main F1
expect_screen 'VELKORA - монитор параллельного порта' "NO_COLOR: the help viewer"
tm send-keys -t main Tab Tab Enter
expect_screen 'HELP INDEX' "NO_COLOR: the help index"
sleep 0.3
differ "NO_COLOR: the selected help-index entry against the next one" 3 6 4 6
tm send-keys -t main Down
sleep 0.3
differ "NO_COLOR: the selection moved down" 4 6 3 6
tm capture-pane -p -e -t main >"$WORK/cells"
[ "$(colour_sgr "$WORK/cells")" = 0 ] && pass "NO_COLOR: no cell has a colour" || fail "NO_COLOR: coloured cells"
leave || fail "NO_COLOR: Esc did not end the program"
tm pipe-pane -t main
n=$(colour_sgr "$WORK/bytes")
[ -s "$WORK/bytes" ] && [ "$n" = 0 ] && pass "NO_COLOR: no colour escape was sent" \
  || fail "NO_COLOR: $n colour escapes were sent ($(wc -c <"$WORK/bytes") bytes logged)"

# ---- a terminal type that cannot move the cursor ---------------------------------
type_line "clear; echo MARK-DUMB; TERM=dumb '$VELKORA' 2>'$WORK/err'; echo EXIT=\$? LINES=\$(wc -l <'$WORK/err')"
expect_screen '^EXIT=2 LINES=1$' "TERM=dumb: status 2 and one line on standard error"
grep -q 'terminal type "dumb" cannot move the cursor' "$WORK/err" && pass "TERM=dumb: the message says why" \
  || fail "TERM=dumb: message '$(cat "$WORK/err")'"
expect_screen '^MARK-DUMB$' "TERM=dumb: the screen is left alone"

# to_main_window WHAT COMMAND: runs COMMAND from a cleared shell, then past the
# splash into the main window; the shell echoes EXIT=status when it ends.
to_main_window() {
  type_line "clear; $2; echo EXIT=\$?"
  expect_screen 'VELKORA .*- монитор порта LPT' "$1: the splash"
  tm send-keys -t main Enter
  expect_screen 'Выход  ESC' "$1: the main window"
}

# ---- a terminal without an alternate screen ------------------------------------
# A vt100 has no screen of the program's own: the end leaves a blank one with
# the cursor at the top, not the last picture under the prompt.
if infocmp vt100 >/dev/null 2>&1; then
  to_main_window vt100 "TERM=vt100 '$VELKORA'"
  tm send-keys -t main Escape
  expect_screen '^EXIT=0$' "vt100: Esc ends the program with status 0"
  [ "$(screen | head -n 1)" = "EXIT=0" ] && pass "vt100: the shell goes on at the top of the screen" \
    || fail "vt100: first row '$(screen | head -n 1)'"
  screen | grep -Eq 'Порт LPT|Выход  ESC|░' && fail "vt100: the program's picture stayed on the screen" \
    || pass "vt100: the screen is blank after the end"
else
  echo "skipped: vt100 section (no vt100 terminfo entry)"
fi

# ---- the mouse wheel in the help viewer -------------------------------------------
to_main_window wheel "'$VELKORA'"
tm send-keys -t main F1
expect_screen 'VELKORA - монитор параллельного порта' "wheel: the help viewer"
sleep 0.3
before5=$(text_row 5)
before6=$(text_row 6)
hex() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' '  '; }
# A notch down over the Выход button: the text scrolls, the button is not pressed.
tm send-keys -t main -H $(hex $'\e[<65;67;22M')
for _ in $(seq 50); do [ "$(text_row 5)" = "$before6" ] && break; sleep 0.1; done
[ "$(text_row 5)" = "$before6" ] && pass "a wheel notch down scrolls the help text one line" \
  || fail "wheel down: row 5 is '$(text_row 5)', wanted '$before6'"
screen | grep -q 'Следующий' && pass "a wheel notch over a button does not press it" \
  || fail "the help viewer closed on a wheel notch"
tm send-keys -t main -H $(hex $'\e[<64;40;10M')
for _ in $(seq 50); do [ "$(text_row 5)" = "$before5" ] && break; sleep 0.1; done
[ "$(text_row 5)" = "$before5" ] && pass "a wheel notch up scrolls it back" \
  || fail "wheel up: row 5 is '$(text_row 5)', wanted '$before5'"
leave
expect_screen '^EXIT=0$' "wheel: the program ends with status 0"
finish
