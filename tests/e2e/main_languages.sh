#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The screens in English and in the Russian original: the main window, a tool
# window (the oscilloscope with its legend), a message box and a help topic
# under LANG=en_US.UTF-8 (generated on this machine or not) are English with
# no Cyrillic letter; the same four under C.UTF-8 are Russian; --lang and
# VELKORA_LANG choose over the locale; a Cyrillic key on the key of an English
# hot key chooses it.
#
#   bash main_languages.sh <path-to-velkora> <build-dir>
set -u

# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_begin "$@"
FAIL_FAST=1

# Rows where a Cyrillic letter shows (none: empty).
cyrillic_rows() {
  screen | python3 -c '
import sys
for n, row in enumerate(sys.stdin.read().split("\n"), 1):
    if any("\u0400" <= c <= "\u04ff" for c in row): print(n, row)'
}
expect_no_cyrillic() {
  _rows=$(cyrillic_rows)
  [ -z "$_rows" ] || fail "$1: Cyrillic on screen: $_rows"
}

# start "ENV..." [ARGS...]: the program with only the locale variables given,
# at its splash. The capture directory does not exist, so F4 ends in an error box.
start() {
  local vars=$1
  shift
  start_bash
  tm send-keys -t main "cd '$BUILD' && env -u LC_ALL -u LC_MESSAGES -u LANGUAGE -u VELKORA_LANG $vars '$VELKORA' --osc-dir=/nonexistent/dir $*; echo EXIT=\$?" Enter
  expect_at 6 35 "  VELKORA  "
}

# The splash in the language wanted, then out through the main window.
splash_then_quit() {
  if [ "$1" = en ]; then wait_text "LPT port monitor"; else wait_text "монитор порта LPT"; fi
  tm send-keys -t main Enter
  if [ "$1" = en ]; then expect_at 1 36 " Port LPT1 "; else expect_at 1 36 " Порт LPT1 "; fi
  tm send-keys -t main Escape
  expect_exit_zero
}

# The four screens in one language; the texts to expect are given by name.
four_screens() {
  local lang=$1
  if [ "$lang" = en ]; then
    wait_text "VELKORA 1.0.0 - LPT port monitor"
    tm send-keys -t main Enter
    expect_at 1 36 " Port LPT1 "
    items=(" Reset    F2 " " Stop        " " Editor   F3 " " Strobe       " " Analyser F4 "
           " Printer     " " INT 17h     " " Settings    " " Information " " Help     F1 "
           " Exit   ESC  ")
    help=" F2 | Clear the \"oscilloscope\" screen"
    panel=("Port lines             = 00000000 (0=00h)" "Status register        = 11011111 (223=DFh)")
  else
    wait_text "монитор порта LPT"
    tm send-keys -t main Enter
    expect_at 1 36 " Порт LPT1 "
    items=(" Сброс    F2 " " Стоп        " " Редактор F3 " " Строб       " " АРС      F4 "
           " Управление  " " INT 17h     " " Настройки   " " Информация  " " Помощь   F1 "
           " Выход  ESC  ")
    help=" F2 | Очистить экран \"осцилографа\""
    panel=("Состояние линий порта  = 00000000 (0=00h)" "Регистр состояния      = 11011111 (223=DFh)")
  fi
  for k in "${!items[@]}"; do
    expect_at $((4 + k)) 65 "${items[$k]}"
  done
  expect_at 25 1 "$help"
  expect_at 21 3 "${panel[0]}"
  expect_at 22 3 "${panel[1]}"
  [ "$lang" = en ] && expect_no_cyrillic "the main window"

  # The oscilloscope: its capture files cannot be written, the box says so.
  tm send-keys -t main F4
  if [ "$lang" = en ]; then
    wait_text "Error writing the capture to /nonexistent/dir"
    wait_text "═ Error ═"
    expect_no_cyrillic "the message box"
  else
    wait_text "Ошибка записи осцилограммы в /nonexistent/dir"
    wait_text "═ Ошибка ═"
  fi
  tm send-keys -t main Enter
  if [ "$lang" = en ]; then
    expect_at 14 3 " F2  - Go to the strobe's rising edge   F3  - Go to its falling edge"
    expect_at 21 3 " Status register    DFh (11011111)"
    expect_at 25 1 "High-speed oscilloscope window"
    expect_no_cyrillic "the oscilloscope"
  else
    expect_at 14 3 " F2  - Перейти к фронту строба   F3  - Перейти к срезу строба"
    expect_at 21 3 " Регистр состояния  DFh (11011111)"
    expect_at 25 1 "Окно скоростного осцилографа"
  fi
  tm send-keys -t main F10

  # The help: the first topic, the viewer's own title and buttons.
  tm send-keys -t main F1
  if [ "$lang" = en ]; then
    expect_at 2 4 "The main window"
    wait_text "═ Help ═"
    wait_text "Next"
    wait_text "Previous"
    expect_no_cyrillic "the help"
  else
    expect_at 2 4 "Главное окно программы"
    wait_text "═ Помощь ═"
    wait_text "Следующий"
  fi
  tm send-keys -t main Escape
  wait_text_gone "Next"
  wait_text_gone "Следующий"
}

# English by the locale, although en_US.UTF-8 need not be generated here.
start "LANG=en_US.UTF-8"
four_screens en
# A Cyrillic key on the key of a Latin hot key chooses it: е is on T, S~top's key.
tm send-keys -t main "е"
expect_at 5 65 " Start       "
# ч is on X, E~xit's key: the exit prompt, in English too.
tm send-keys -t main "ч"
wait_text "Exit to DOS ?"
expect_no_cyrillic "the exit prompt"
tm send-keys -t main Enter
expect_exit_zero

# The original under C.UTF-8, and under ru_RU.UTF-8.
for locale in C.UTF-8 ru_RU.UTF-8; do
  start "LANG=$locale"
  four_screens ru
  tm send-keys -t main Escape
  expect_exit_zero
done

# The option over the variable and the locale, the variable over the locale,
# gettext's LANGUAGE under an English locale, and none under C.
start "LANG=en_US.UTF-8 VELKORA_LANG=en" --lang=ru
splash_then_quit ru
start "LANG=C.UTF-8" --lang=en
splash_then_quit en
start "LANG=en_US.UTF-8 VELKORA_LANG=ru"
splash_then_quit ru
start "LANG=ru_RU.UTF-8 LANGUAGE=en"
splash_then_quit en
start "LANG=C.UTF-8 LANGUAGE=en"
splash_then_quit ru

# A language without a catalogue is refused before the screen is touched.
if out=$(env -u LC_ALL LANG=C.UTF-8 "$VELKORA" --lang=xx 2>&1); then
  fail "--lang=xx was accepted"
fi
case $out in
  *"--lang=xx: no such language"*) pass "--lang=xx refused" ;;
  *) fail "--lang=xx: unexpected message: $out" ;;
esac
echo "ok"
