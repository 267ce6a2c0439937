#!/usr/bin/env bash
# The exit prompt in a real terminal: a mouse click on the main window's close
# mark opens it; Esc declines and the program goes on with its menu; the menu's
# last item opens it again by its hot key (either case); Right and Enter on
# " Нет " declines; Enter on " Да " ends the program with exit status 0.
#
#   bash main_exit_prompt.sh <path-to-velkora> <build-dir>
set -u

VELKORA=$(realpath "$1")
BUILD=$(realpath "$2")

if ! command -v tmux >/dev/null 2>&1; then
  echo "skipped: tmux is not installed"
  exit 0
fi

SOCKET="velkora-exit-$$"
tm() { tmux -L "$SOCKET" "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1 || true; }
trap cleanup EXIT

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset NO_COLOR TMUX

tm -u -f /dev/null new-session -d -s main -x 80 -y 25 "bash --norc --noprofile" || {
  echo "cannot start tmux"
  exit 1
}
tm set-option -t main status off >/dev/null

screen() { tm capture-pane -p -t main; }

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  screen
  exit 1
}

# The text of row Y (1-based) from column X (1-based), LEN characters.
text_at() {
  screen | python3 -c '
import sys
y, x, n = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
rows = sys.stdin.read().split("\n")
row = rows[y - 1] if y <= len(rows) else ""
row = row.ljust(80)
print(row[x - 1:x - 1 + n])' "$1" "$2" "$3"
}

# Waits (at most 10 s) until row Y from column X reads TEXT.
expect_at() {
  local y=$1 x=$2 want=$3 got=""
  local n
  n=$(python3 -c 'import sys; print(len(sys.argv[1]))' "$want")
  for _ in $(seq 100); do
    got=$(text_at "$y" "$x" "$n")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "row $y column $x: expected '$want', got '$got'"
}

wait_for() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "'$1' did not appear"
}

wait_gone() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "'$1' did not go away"
}

# Raw bytes to the pane, as the terminal would send them.
send_raw() {
  # shellcheck disable=SC2046
  tm send-keys -t main -H $(printf '%s' "$1" | od -An -tx1)
}

click() {  # column, row (1-based): SGR press and release of the left button
  send_raw $'\e'"[<0;$1;$2M"
  sleep 0.2
  send_raw $'\e'"[<0;$1;$2m"
}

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
  wait_gone "Выйти в DOS ?"
  wait_gone "ВЫХОД"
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
wait_for "EXIT=0"
echo "ok"
