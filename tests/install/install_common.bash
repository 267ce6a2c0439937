# Shared by the install tests: a work directory, pass/fail/skip bookkeeping, and
# a look at the help of an installed program in a detached 80×25 tmux session.
# Sourced with $1 = build directory. A check that cannot run for want of a tool
# is reported, and the test ends with status 77 (skipped) unless one failed.
set -u
BUILD=$(realpath "$1")
# Ports are looked for in an empty tree, never in this machine's /dev (CTest
# sets the variable for every test; this default is for a run by hand).
export VELKORA_DEVICE_ROOT="${VELKORA_DEVICE_ROOT:-$BUILD/tests/no-devices}"
mkdir -p "$VELKORA_DEVICE_ROOT"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velkora-install.XXXXXX")
SOCKET="velkora-install-$$"
export LC_ALL=C.UTF-8
unset TMUX NO_COLOR

tm() { tmux -u -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
  command -v tmux >/dev/null 2>&1 && tm kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

FAILURES=0
SKIPPED=()
fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}
pass() { echo "ok: $*"; }
skip() { echo "skipped: $*"; SKIPPED+=("$1"); }
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
have() { command -v "$1" >/dev/null 2>&1; }

finish() {
  if [ "$FAILURES" -ne 0 ]; then exit 1; fi
  if [ "${#SKIPPED[@]}" -ne 0 ]; then
    echo "skipped for want of: ${SKIPPED[*]}"
    exit 77
  fi
  exit 0
}

# help_screen PROGRAM: runs PROGRAM in an empty directory, passes the splash,
# presses F1 and prints the screen once the help window (or an error box) shows.
help_screen() {
  local dir
  dir=$(mktemp -d "$WORK/cwd.XXXXXX")
  tm kill-server >/dev/null 2>&1
  tm new-session -d -x 80 -y 25 -c "$dir" "'$1'; sleep 30"
  tm set-option -g status off >/dev/null
  # F1 once the main loop runs (the register panel is drawn); once more if a
  # loaded machine lost the first one.
  wait_screen 'VELKORA .*монитор порта LPT' && tm send-keys -t 0 Enter &&
    wait_screen 'Регистр состояния' && tm send-keys -t 0 F1 &&
    { wait_screen ' Помощь | Ошибка ' || { tm send-keys -t 0 F1 && wait_screen ' Помощь | Ошибка '; }; }
  tm capture-pane -p -t 0
  tm kill-server >/dev/null 2>&1
}

wait_screen() {  # wait_screen REGEX: until a line of the screen matches (10 s at most)
  local i
  for ((i = 0; i < 200; i++)); do
    tm capture-pane -p -t 0 2>/dev/null | grep -Eq -- "$1" && return 0
    sleep 0.05
  done
  return 1
}

# check_help WHAT PROGRAM TITLE: F1 in PROGRAM's main window shows a help topic titled TITLE.
check_help() {
  if ! have tmux; then
    skip tmux
    return
  fi
  local screen
  screen=$(help_screen "$2")
  if grep -q "║ $3 " <<<"$screen"; then
    pass "$1"
  else
    fail "$1 (no topic \"$3\")"
    echo "$screen"
  fi
}

# The version the program reports, and the one the manual page names.
program_version() { "$1" --version 2>/dev/null; }
manual_version() { sed -n 's/^\.TH .*"\(velkora [0-9.]*\)".*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../data/velkora.1"; }
