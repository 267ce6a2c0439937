#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The two printer tools in a real terminal, checked on the bytes that reach the
# printer. The tracer (menu item " INT 17h ", hot key I): item 1, AL 65, AH 0,
# DX 0, then the call puts "A" into the simulated printer's spool file. The
# printer control (menu item " Управление ", hot key У) with --prn naming a file:
# item 1 appends 1B 40 0D 0A to it and says so in the status text.
#
#   bash main_printer.sh <path-to-velkora> <build-dir>
set -u

# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_shell "$@"

# Waits (at most 10 s) until the file holds exactly the bytes given in hex.
expect_bytes() {
  local file=$1 want=$2 got=""
  for _ in $(seq 100); do
    got=$(od -An -tx1 "$file" 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$file: expected bytes '$want', got '$got'"
}

# Starts the program with the options and passes the splash.
start() {
  tm send-keys -t main "cd '$WORK' && '$VELKORA' $*; echo EXIT=\$?" Enter
  expect_at 12 39 "OK"
  tm send-keys -t main Enter
  expect_at 1 36 " Порт LPT1 "
}

# Esc leaves the tool, Esc in the main window ends the program.
leave() {
  tm send-keys -t main Escape
  wait_text_gone "$1"
  expect_at 14 65 " Выход  ESC  "
  tm send-keys -t main Escape
  wait_text "EXIT=0"
  tm send-keys -t main "clear" Enter
  wait_text_gone "EXIT=0"
}

# ---- the tracer ----
start "--lpt1=sim-printer:$WORK/spool.prn"
tm send-keys -t main -l "i"
expect_at 5 24 " Трассировщик прерывания int 17h "
expect_at 20 9 "Бит 0: тайм аут устройства = 0"
expect_at 15 9 "Бит 5: нет бумаги          = 1"   # 22h before the call
tm send-keys -t main Enter                           # item 1: the AL field
sleep 0.3
tm send-keys -t main -l "65"
tm send-keys -t main Tab
sleep 0.3
tm send-keys -t main -l "0"
tm send-keys -t main Tab
sleep 0.3
tm send-keys -t main -l "0"
tm send-keys -t main Tab
expect_at 8 52 " MOV   AL,41h"
expect_at 9 52 " MOV   AH,00h"
expect_at 10 52 " MOV   DX,00h"
sleep 0.3
tm send-keys -t main Down
sleep 0.3
tm send-keys -t main Enter                           # item 2: the call
expect_bytes "$WORK/spool.prn" "41"
expect_at 15 9 "Бит 5: нет бумаги          = 0"
expect_at 16 9 "Бит 4: выбран              = 1"
leave "Трассировщик"

# ---- printer control to a file ----
start "--prn=$WORK/out.prn"
tm send-keys -t main -l "у"
expect_at 5 17 " Управление принтером посредством кодов ESC/P  "
expect_at 7 7 " ESC @ - инициализация ПУ "
tm send-keys -t main Enter                           # item 1
expect_at 7 55 "Передача успешна"
expect_bytes "$WORK/out.prn" "1b 40 0d 0a"
leave "Управление принтером"
echo "ok"
