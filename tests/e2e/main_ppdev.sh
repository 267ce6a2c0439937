#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A real port in a real terminal, through the parport stand-in (a loopback plug
# on dev/parport0 of a fixture tree): detection takes the device as LPT1 at the
# address from the tree's /proc, the splash names it, the register panel shows the plug's status
# following a data write made in the register editor, and SIGTERM ends the
# program with the port released.
#
#   bash main_ppdev.sh <path-to-velkora> <build-dir>
set -u

# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_shell "$@"

need_parport_fake
# The tree's path is short enough for the splash to show the device whole.
short_work_dir
LOG="$WORK/requests"

tm send-keys -t main "cd '$WORK' && LD_PRELOAD='$FAKE' ASAN_OPTIONS=verify_asan_link_order=0 \
VELKORA_DEVICE_ROOT='$WORK' FAKE_PARPORT_DEVICE='$WORK/dev/parport0' FAKE_PARPORT_LOG='$LOG' '$VELKORA'; \
echo EXIT=\$?" Enter

expect_at 12 39 "OK"
wait_text "LPT1: $WORK/dev/parport0 (378h)"
tm send-keys -t main Enter
expect_at 1 36 " Порт LPT1 "
expect_at 21 3 "Состояние линий порта  = 00000000 (0=00h)"
expect_at 22 3 "Регистр состояния      = 10000111 (135=87h)"
expect_at 23 3 "Регистр управления     = 11011100 (220=DCh)"
grep -q '^PPCLAIM ' "$LOG" || fail "the port was not claimed"

# A data write in the editor; the plug wires data bits 0-4 back to the status lines.
editor_write_data 1 10
expect_at 21 3 "Состояние линий порта  = 00001010 (10=0Ah)"
expect_at 22 3 "Регистр состояния      = 11010111 (215=D7h)"
grep -q '^PPWDATA 0A ' "$LOG" || fail "the data write did not reach the device"
echo "ok: the status lines follow the data write"

# SIGTERM: the handler lets go of the port before the process ends.
shell=$(tm display-message -p -t main '#{pane_pid}')
pid=$(pgrep -P "$shell" | head -n 1)
[ -n "$pid" ] || fail "the program is not running"
kill -TERM "$pid"
wait_text "EXIT=143"
tail -n 2 "$LOG" | grep -q '^PPRELEASE ' || fail "the port was not released: $(tail -n 3 "$LOG")"
tail -n 1 "$LOG" | grep -q '^close ' || fail "the device was not closed: $(tail -n 3 "$LOG")"
echo "ok: SIGTERM released the port"
