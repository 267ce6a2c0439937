#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The register editor and the oscilloscope in a real terminal, on port 2 (the
# loopback plug): F3, a new data value and Enter change the data lines and
# with D0 the nERROR status line on the main panel; F4 captures, writes both capture
# files into the current directory and shows the picture, F2 moves the view,
# F10 returns to the main window as it was.
#
#   bash main_editor_oscilloscope.sh <path-to-velkora> <build-dir>
set -u

# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_shell "$@"

tm send-keys -t main "cd '$WORK' && '$VELKORA' /2; echo EXIT=\$?" Enter
expect_at 12 39 "OK"
tm send-keys -t main Enter

expect_at 1 36 " Порт LPT2 "
expect_at 21 3 "Состояние линий порта  = 00000000 (0=00h)"
expect_at 22 3 "Регистр состояния      = 11110111 (247=F7h)"

# The editor, pre-filled with the registers; a new data value, then Enter.
tm send-keys -t main F3
expect_at 8 29 " Редактируем порт LPT2 "
expect_at 10 32 "0           "
expect_at 12 32 "247         "
expect_at 14 32 "12          "
tm send-keys -t main "31"
expect_at 10 32 "31          "
tm send-keys -t main Enter
wait_text_gone "Редактируем"
expect_at 21 3 "Состояние линий порта  = 00011111 (31=1Fh)"
expect_at 22 3 "Регистр состояния      = 11111111 (255=FFh)"
expect_at 23 3 "Регистр управления     = 00001100 (12=0Ch)"

# The menu column and the frame, which the live trace does not touch.
menu_part() { for y in $(seq 1 24); do text_at "$y" 64 17; done; }
before=$(menu_part)
help_line=$(text_at 25 1 80)

# The oscilloscope: the picture from sample 1, then F2 to the rise of STROBE.
tm send-keys -t main F4
expect_at 25 1 "Окно скоростного осцилографа"
expect_at 1 8 " 1  "
expect_at 3 2 " BUSY  1"
expect_at 20 3 " Позиция маркера    1  "
expect_at 21 3 " Регистр состояния  FFh (11111111) "
expect_at 22 3 " Регистр управления 0Ch (00001100) "
tm send-keys -t main F2
expect_at 1 8 " 90  "
expect_at 20 3 " Позиция маркера    90  "
# STROBE: low up to sample 99 (column 20), high from sample 100 (column 21).
expect_at 10 11 "──────────"
expect_at 9 21 "──────────"
for f in demo-u.osc demo-s.osc; do
  [ "$(stat -c %s "$WORK/$f" 2>/dev/null)" = 700 ] || fail "$f is not 700 bytes"
done
# Esc does not leave; F10 does.
tm send-keys -t main Escape
sleep 0.3
expect_at 25 1 "Окно скоростного осцилографа"
tm send-keys -t main F10
wait_text_gone "Окно скоростного осцилографа"
expect_at 1 36 " Порт LPT2 "
expect_at 21 3 "Состояние линий порта  = 00011111 (31=1Fh)"
expect_at 25 1 "$help_line"
[ "$(menu_part)" = "$before" ] || fail "the main window is not as it was"

tm send-keys -t main Escape
expect_exit_zero
echo "ok"
