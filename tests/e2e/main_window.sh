#!/usr/bin/env bash
# The program in a real terminal: splash, Enter, the main window with its title,
# menu and register panel in place, a hot key and a mouse click on a menu item,
# and Esc back to the shell with exit status 0.
#
#   bash main_window.sh <path-to-velkora> <build-dir>
set -u

VELKORA=$1
BUILD=$2

if ! command -v tmux >/dev/null 2>&1; then
  echo "skipped: tmux is not installed"
  exit 0
fi

SOCKET="velkora-main-$$"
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

tm send-keys -t main "cd '$BUILD' && '$VELKORA'; echo EXIT=\$?" Enter

# The splash.
expect_at 6 35 "  VELKORA  "
expect_at 12 39 "OK"
tm send-keys -t main Enter

# The main window: title, menu, captions and the register panel after the first refresh.
expect_at 1 36 " Порт LPT1 "
expect_at 1 3 "[■]"
items=(" Сброс    F2 " " Стоп        " " Редактор F3 " " Строб       " " АРС      F4 "
       " Управление  " " INT 17h     " " Настройки   " " Информация  " " Помощь   F1 "
       " Выход  ESC  ")
for k in "${!items[@]}"; do
  expect_at $((4 + k)) 65 "${items[$k]}"
done
expect_at 25 1 " F2 | Очистить экран \"осцилографа\""
expect_at 2 3 "Error"
expect_at 10 3 "BUSY"
expect_at 21 3 "Состояние линий порта  = 00000000 (0=00h)"
expect_at 22 3 "Регистр состояния      = 11011111 (223=DFh)"
expect_at 23 3 "Регистр управления     = 00001100 (12=0Ch)"

# A hot key: item 2 stops the live display.
tm send-keys -t main "с"
expect_at 5 65 " Пуск        "
expect_at 25 1 " Запустить остановленный \"осцилограф\""

# A click on item 2 (press and release on the current item) starts it again.
click 66 5
expect_at 5 65 " Стоп        "

# A click on item 4 pulses STROBE: its trace shows the pulse.
click 66 7
wait_for "┌"

# Esc ends the program at once, back at the shell.
tm send-keys -t main Escape
# The typed command line shows "EXIT=$?" too: wait for the status line itself.
for _ in $(seq 100); do
  screen | grep -qE '^EXIT=[0-9]+$' && break
  sleep 0.1
done
screen | grep -qx "EXIT=0" || fail "exit status is not 0"
echo "ok"
