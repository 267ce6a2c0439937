#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The exit prompt in a real terminal: a mouse click on the main window's close
# mark opens it; Esc declines and the program goes on with its menu; the menu's
# last item opens it again by its hot key (either case); Right and Enter on
# " Нет " declines; Enter on " Да " ends the program with exit status 0, and so
# does a second click on it, whose release does not reach the shell.
#
#   bash main_exit_prompt.sh <path-to-velkora> <build-dir>
set -u

# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_shell "$@"

# The prompt as it stands over the main window: frame, title, close mark, texts.
expect_prompt() {
  expect_at 10 15 "╔═[■]═══════════ВЫХОД══════════════╗"
  expect_at 11 15 "║  Выйти в DOS ?                   ║"
  expect_at 12 15 "║                                  ║"
  expect_at 13 15 "║       Да           Нет           ║"
  expect_at 14 15 "╚══════════════════════════════════╝"
  expect_at 13 22 " Да "
  expect_at 13 35 " Нет "
}

# The main window is back and the program still runs.
expect_main_window() {
  wait_text_gone "Выйти в DOS ?"
  wait_text_gone "ВЫХОД"
  expect_at 1 36 " Порт LPT1 "
  expect_at 1 3 "[■]"
  expect_at 14 65 " Выход  ESC  "
  expect_at 4 65 " Сброс    F2 "
  sleep 0.5
  screen | grep -q "EXIT=" && fail "the program ended"
  local shell
  shell=$(tm display-message -p -t main '#{pane_pid}')
  pgrep -P "$shell" >/dev/null || fail "the program is not running"
}

tm send-keys -t main "cd '$BUILD' && '$VELKORA'; echo EXIT=\$?" Enter

# The splash, then the main window.
expect_at 12 39 "OK"
tm send-keys -t main Enter
expect_at 1 36 " Порт LPT1 "
expect_at 14 65 " Выход  ESC  "

# A click on the close mark opens the prompt; Esc declines it.
click 3 1
expect_prompt
tm send-keys -t main Escape
expect_main_window

# The menu's exit item by its upper-case hot key; Right and Enter decline.
tm send-keys -t main -l "В"
expect_prompt
tm send-keys -t main Right
sleep 0.3
tm send-keys -t main Enter
expect_main_window

# By its lower-case hot key; Enter on " Да " ends the program.
tm send-keys -t main -l "в"
expect_prompt
tm send-keys -t main Enter
# The typed command line shows "EXIT=$?" at once; the status line comes after the exit.
wait_text "EXIT=0"

# Again, and " Да " chosen by the mouse: a click makes it current, the press of
# a second one ends the program. Its release, coming after the end, is the
# program's: none of it reaches the shell as typed text.
tm send-keys -t main "clear; '$VELKORA'; echo EXIT=\$?" Enter
expect_at 12 39 "OK"
tm send-keys -t main Enter
expect_at 14 65 " Выход  ESC  "
tm send-keys -t main -l "В"
expect_prompt
click 37 13
sleep 0.3
click 23 13
sleep 0.3
send_raw $'\e'"[<0;23;13M"
sleep 0.15
send_raw $'\e'"[<0;23;13m"
expect_exit_zero
sleep 0.5
tm send-keys -t main "echo TYPED-\$((6 * 7))" Enter
wait_text "TYPED-42"
screen | grep -q ';13m\|13mecho\|command not found' && fail "the click's release reached the shell"
echo "ok"
