#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Function keys from the terminal's own description: under TERM=vt100 and
# TERM=linux the program reads F4 … F10 as those types send them (vt100's F5 …
# F10 are keypad sequences, the Linux console's F1 … F5 its own), bytes taken
# from the installed terminal database. In the oscilloscope F5 … F8 set the
# scale (the marker's sample shows it), F9 takes a new capture (the files are
# written anew) and F10 leaves.
#
#   bash main_terminfo_keys.sh <path-to-velkora> <build-dir>
set -u

# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_shell "$@"

if ! command -v tput >/dev/null 2>&1; then
  echo "skipped: tput is not installed"
  exit 77
fi

file_stamp() { stat -c '%i %y' "$WORK/demo-u.osc" 2>/dev/null; }

for type in vt100 linux; do
  if ! tput -T"$type" longname >/dev/null 2>&1; then
    echo "skipped: the terminal database has no entry $type"
    exit 77
  fi
  declare -A key=()
  for n in 4 5 6 7 8 9 10; do
    key[$n]=$(tput -T"$type" "kf$n") || fail "$type has no kf$n"
  done

  tm send-keys -t main "clear; cd '$WORK' && TERM=$type '$VELKORA'; echo EXIT=\$?" Enter
  expect_at 12 39 "OK"
  tm send-keys -t main Enter
  expect_at 1 36 " Порт LPT1 "

  send_raw "${key[4]}"
  expect_at 25 1 "Окно скоростного осцилографа"
  # The marker stands on the first column: its sample is the scale.
  send_raw "${key[8]}"
  expect_at 20 3 " Позиция маркера    10  "
  send_raw "${key[7]}"
  expect_at 20 3 " Позиция маркера    5  "
  send_raw "${key[6]}"
  expect_at 20 3 " Позиция маркера    2  "
  send_raw "${key[5]}"
  expect_at 20 3 " Позиция маркера    1  "

  before=$(file_stamp)
  [ -n "$before" ] || fail "$type: no capture file after F4"
  send_raw "${key[9]}"
  for _ in $(seq 100); do
    [ "$(file_stamp)" != "$before" ] && break
    sleep 0.1
  done
  [ "$(file_stamp)" != "$before" ] || fail "$type: F9 took no new capture"

  send_raw "${key[10]}"
  wait_text_gone "Окно скоростного осцилографа"
  expect_at 1 36 " Порт LPT1 "
  tm send-keys -t main Escape
  expect_exit_zero
  echo "ok: $type: F4 … F10"
done
echo "ok"
