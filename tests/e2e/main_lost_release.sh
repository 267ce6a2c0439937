#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A mouse press whose release never comes (the terminal dropped it): in the
# help window a button goes down and stays down; Esc still closes the help,
# and Esc in the main window still ends the program with exit status 0.
#
#   bash main_lost_release.sh <path-to-velkora> <build-dir>
set -u

# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_shell "$@"

tm send-keys -t main "cd '$BUILD' && '$VELKORA'; echo EXIT=\$?" Enter
expect_at 12 39 "OK"
tm send-keys -t main Enter
expect_at 1 36 " Порт LPT1 "
expect_at 14 65 " Выход  ESC  "

tm send-keys -t main F1
wait_text_gone " Выход  ESC  "
# The press alone, inside the help text; no release follows.
send_raw "$(printf '\033[<0;40;13M')"
sleep 0.3
tm send-keys -t main Escape
expect_at 14 65 " Выход  ESC  "
pass "Esc closes the help with a button believed held"
tm send-keys -t main Escape
wait_for '^EXIT=0$' || fail "Esc in the main window did not end the program"
pass "Esc ends the program after the lost release"
finish
