# SPDX-License-Identifier: MIT
# Shared by the install tests: a work directory, pass/fail/skip bookkeeping (the
# tmux harness's), and a look at the help of an installed program in its 80×25
# tmux session.
# Sourced with $1 = build directory. A check that cannot run for want of a tool
# is reported, and the test ends with status 77 (skipped) unless one failed.
set -u
BUILD=$(realpath "$1")
# Ports are looked for in an empty tree, never in this machine's /dev (CTest
# sets the variable for every test; this default is for a run by hand).
export VELKORA_DEVICE_ROOT="${VELKORA_DEVICE_ROOT:-$BUILD/tests/no-devices}"
mkdir -p "$VELKORA_DEVICE_ROOT"
# shellcheck source=../support/tmux_harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/tmux_harness.sh"
harness_start install
WORK=$HARNESS_DIR
export LC_ALL=C.UTF-8
unset NO_COLOR

# help_screen PROGRAM: runs PROGRAM in an empty directory, passes the splash,
# presses F1 and prints the screen once the help window (or an error box) shows.
help_screen() {
  local dir
  dir=$(mktemp -d "$WORK/cwd.XXXXXX")
  new_pane "'$1'; sleep 30" "$dir"
  # F1 once the main loop runs (the register panel is drawn); once more if a
  # loaded machine lost the first one.
  wait_for 'VELKORA .*монитор порта LPT' && tm send-keys -t main Enter &&
    wait_for 'Регистр состояния' && tm send-keys -t main F1 &&
    { wait_for ' Помощь | Ошибка ' || { tm send-keys -t main F1 && wait_for ' Помощь | Ошибка '; }; }
  screen
  tm kill-server >/dev/null 2>&1
}

# check_help WHAT PROGRAM TITLE: F1 in PROGRAM's main window shows a help topic titled TITLE.
check_help() {
  if ! have tmux; then
    skip tmux
    return
  fi
  local shown
  shown=$(help_screen "$2")
  if grep -q "║ $3 " <<<"$shown"; then
    pass "$1"
  else
    fail "$1 (no topic \"$3\")"
    echo "$shown"
  fi
}

# The version the program reports, and the one the manual page names.
# "velkora 1.0.0", without what git describe adds in a git tree.
program_version() { "$1" --version 2>/dev/null | cut -d' ' -f1-2; }
manual_version() { sed -n 's/^\.TH .*"\(velkora [0-9.]*\)".*/\1/p' "$BUILD/man/velkora.1"; }
