# SPDX-License-Identifier: MIT
# The program itself in a real terminal: the splash, a click on its OK button,
# the main window, and Esc ending the run with status 0 and the shell's screen back.
# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_begin "$@"

# where TEXT: "column row" (1-based) of the first cell of TEXT on the screen.
where() {
  screen | python3 -c '
import sys
text = sys.argv[1]
for row, line in enumerate(sys.stdin.read().split("\n"), 1):
    col = line.find(text)
    if col >= 0:
        print(col + 1, row)
        break' "$1"
}

start_shell
type_line "clear; echo MARK; '$VELKORA'; echo EXIT=\$?"
expect_screen 'VELKORA .* - монитор порта LPT' "the splash is drawn"
[ "$(pane_modes | cut -d' ' -f1-3)" = "1 1 1" ] && pass "alternate screen and mouse reporting on" \
  || fail "pane modes while running: $(pane_modes)"

read -r x y <<<"$(where ' OK ')"
if [ -n "${x:-}" ]; then
  x=$((x + 1))  # on the letter O
  hex() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' '  '; }
  tm send-keys -t main -H $(hex $'\e[<0;'"$x;$y"'M') $(hex $'\e[<0;'"$x;$y"'m')  # SGR press, release
  expect_screen ' Порт LPT1 ' "a click on OK closes the splash: the main window is drawn"
  expect_screen 'Выход  ESC' "the main menu is drawn"
else
  fail "no OK button on the splash"
fi

tm send-keys -t main Escape
expect_screen '^EXIT=0$' "Esc in the main window ends the program with status 0"
expect_screen '^MARK$' "the shell's screen is back"
[ "$(pane_modes)" = "0 0 0 1" ] && pass "alternate screen, mouse modes off, cursor shown" \
  || fail "pane modes after exit: $(pane_modes)"
finish
