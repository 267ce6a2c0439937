# SPDX-License-Identifier: MIT
# The command line and the checks made before the screen is touched.
# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_begin "$@"

run() {  # run ARGS...: status in RC, output in OUT and ERR; standard input not a terminal
  "$VELKORA" "$@" </dev/null >"$WORK/out" 2>"$WORK/err"
  RC=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

check_run() {  # check_run WHAT CONDITION...: a check that shows the run on failure
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what (status $RC, out '$OUT', err '$ERR')"; fi
}
one_line_error() { [ "$RC" -eq 2 ] && [ -z "$OUT" ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] && grep -q "$1" "$WORK/err"; }

run
check_run "standard input not a terminal: status 2, one line, no screen output" one_line_error "not a terminal"
run --help
check_run "--help: status 0 and the usage" eval '[ "$RC" -eq 0 ] && grep -q "^Usage: velkora" "$WORK/out"'
run --version
check_run "--version: status 0 and the version" eval '[ "$RC" -eq 0 ] && grep -Eq "^velkora [0-9]+\.[0-9]+" "$WORK/out"'
run --lpt1=bogus
check_run "bad adapter name: status 2" one_line_error "bogus"
run --frobnicate
check_run "unknown host option: status 2" one_line_error "frobnicate"
run --lpt1=absent
check_run "no adapter behind the selected port: status 2" one_line_error "lpt1"
run --prn=lpt9
check_run "--prn=lpt9: refused, with the way to name such a file" one_line_error "write \./lpt9"
[ ! -e lpt9 ] && pass "--prn=lpt9: no file lpt9 made" || fail "--prn=lpt9 made a file lpt9"
run --port=5
check_run "--port=5: refused" one_line_error "port takes 1, 2, 3 or 4"
run --port=3
check_run "--port=3 with LPT3 absent: status 2, names --lpt3" one_line_error "lpt3"

# In a terminal: output not a terminal, and an adapter that cannot be opened.
start_shell
type_line "clear; '$VELKORA' | cat; echo EXIT=\${PIPESTATUS[0]}"
expect_screen '^velkora: standard output is not a terminal$' "standard output not a terminal: the message"
expect_screen '^EXIT=2$' "standard output not a terminal: status 2"
type_line "clear; echo MARK; '$VELKORA' --lpt1=ppdev:/dev/parport-none; echo EXIT=\$?"
expect_screen '^EXIT=2$' "an adapter that cannot be opened: status 2"
expect_screen '^velkora: ' "an adapter that cannot be opened: the message"
expect_screen '^MARK$' "an adapter that cannot be opened: the screen is left alone"
# A terminal type that is really an escape string comes back escaped, not obeyed.
type_line "clear; TERM=\$'\\e]2;PWNED\\a\\e[31m' '$VELKORA'; echo EXIT=\$?"
expect_screen '^velkora: unknown terminal type "\\x1b\]2;PWNED\\x07\\x1b\[31m"; ' "a hostile TERM: shown escaped"
expect_screen '^EXIT=2$' "a hostile TERM: status 2"
[ "$(tm display-message -p -t main '#{pane_title}')" != PWNED ] && pass "a hostile TERM: the title is untouched" ||
  fail "a hostile TERM retitled the terminal"
# An unset, an empty and an unknown TERM: one line with the remedy, status 2.
type_line "clear; (unset TERM; '$VELKORA'; echo EXIT=\$?)"
expect_screen '^velkora: TERM is not set; give the terminal.s type, e.g. TERM=xterm-256color$' "unset TERM: the remedy"
expect_screen '^EXIT=2$' "unset TERM: status 2"
type_line "clear; TERM= '$VELKORA'; echo EXIT=\$?"
expect_screen '^velkora: TERM is not set; ' "empty TERM: the remedy"
expect_screen '^EXIT=2$' "empty TERM: status 2"
type_line "clear; TERM=no-such-terminal '$VELKORA'; echo EXIT=\$?"
expect_screen '^velkora: unknown terminal type "no-such-terminal"; set TERM to one that .toe -a.' "unknown TERM: the remedy"
expect_screen '^EXIT=2$' "unknown TERM: status 2"
# A TERM longer than any type (curses refuses it as if there were no database):
# an unknown type, not a missing database.
type_line "clear; TERM=\$(printf 'x%.0s' {1..1000}) '$VELKORA' 2>'$WORK/long-term'; echo EXIT=\$?; cut -c1-100 '$WORK/long-term'"
expect_screen '^velkora: unknown terminal type "x{24}…" \(1000 characters' "a TERM of 1000 characters: an unknown type"
expect_screen '^EXIT=2$' "a TERM of 1000 characters: status 2"
if screen | grep -q ncurses-base; then fail "a TERM of 1000 characters: told to install the database"; fi
# A size in LINES and COLUMNS that no terminal has: the terminal's own size is taken.
type_line "clear; LINES=100000 COLUMNS=100000 '$VELKORA'; echo EXIT=\$?"
expect_screen 'VELKORA .*- монитор порта LPT' "LINES and COLUMNS of 100000: the splash, on the terminal's own size"
tm send-keys -t main Enter
expect_screen 'Выход  ESC' "LINES and COLUMNS of 100000: the main window"
tm send-keys -t main Escape
expect_screen '^EXIT=0$' "LINES and COLUMNS of 100000: Esc ends it with status 0"
finish
