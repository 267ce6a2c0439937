#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A port detected but not usable by this user (the parport stand-in refuses
# the open with EACCES, as the kernel does for a device of group lp to a user
# outside it): the full-screen program says so at start in a box with the
# reason and the remedy, then runs on the simulation, and its splash, its
# main window's title and its information window name the failed device.
#
#   bash main_port_refused.sh <path-to-velkora> <build-dir>
set -u

# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_shell "$@"

need_parport_fake
# The tree's path is short enough for the splash to show the device whole.
short_work_dir

tm send-keys -t main "cd '$WORK' && LD_PRELOAD='$FAKE' ASAN_OPTIONS=verify_asan_link_order=0 \
VELKORA_DEVICE_ROOT='$WORK' FAKE_PARPORT_DEVICE='$WORK/dev/parport0' FAKE_PARPORT_OPEN_ERRNO=13 \
'$VELKORA' 2>'$WORK/stderr'; echo EXIT=\$?" Enter

# The box comes first: the port, the reason with its remedy, what is used instead.
wait_text " Порт LPT1 недоступен "
wait_text "Устройство порта не открылось, вместо него работает имитация:"
wait_text "LPT1: cannot be opened: $WORK/dev/parport0: permission denied"
screen | tr -d '\n' | grep -q "sudo usermod -aG lp.*the program uses sim-printer instead" ||
  fail "the box does not give the remedy and the stand-in"
echo "ok: the box names the port, the reason and the remedy"

tm send-keys -t main Enter
wait_text_gone "Устройство порта"
# The splash's line fits its 41 columns: the device named by the end of its path.
expect_at 10 20 " LPT1: имитация, .../parport0 недоступен "
tm send-keys -t main Enter
wait_text " Порт LPT1: имитация, $WORK/dev/parport0 недоступен "
expect_at 22 3 "Регистр состояния      = 11011111 (223=DFh)"  # the simulated printer
echo "ok: the splash and the title say the port is simulated"

tm send-keys -t main b  # Информация
expect_at 10 18 "LPT1      378h  имитация, parport0 недоступен"
expect_at 11 18 "LPT2      278h  имитация заглушки"
echo "ok: the information window names the failed device"

tm send-keys -t main Enter
wait_text_gone "Адаптер"
tm send-keys -t main Escape
expect_exit_zero
grep -q "permission denied" "$WORK/stderr" || fail "the reason is not on standard error too"
echo "ok: the program ran on and ended normally"
