#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program in a real terminal: splash, Enter, the main window with its title,
# menu and register panel in place, a hot key and a mouse click on a menu item,
# Ctrl+L drawing the screen anew, and Esc back to the shell with exit status 0.
#
#   bash main_window.sh <path-to-velkora> <build-dir>
set -u

# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_shell "$@"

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
wait_text "┌"

# Something else writes over the screen; Ctrl+L draws it all again.
printf '\033[20;20HWRITTEN-BY-ANOTHER' >"$(tm display-message -p -t main '#{pane_tty}')"
wait_text "WRITTEN-BY-ANOTHER"
tm send-keys -t main C-l
wait_text_gone "WRITTEN-BY-ANOTHER"
expect_at 20 1 "║                                                                              ║"
expect_at 12 3 "STROBE"

# Esc ends the program at once, back at the shell.
tm send-keys -t main Escape
expect_exit_zero
echo "ok"
