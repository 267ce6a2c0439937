# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# The one tmux harness of the shell tests: a detached 80×25 tmux session on a
# server of its own, read by capture-pane and driven by send-keys. Sourced by
# the e2e scripts (tests/e2e), the install checks (tests/install) and the
# checks inside the VM (tests/vm/checks.sh, busybox sh), so it is POSIX sh; the
# few helpers that need python3 say so.
#
#   harness_start NAME   a scratch directory $HARNESS_DIR under $TMPDIR (or /tmp)
#                        holding the tmux socket; removed, and the server ended,
#                        on exit (harness_cleanup)
#   tm ARGS...           tmux on that server, without any configuration file
#   new_pane COMMAND [DIR]  a fresh session "main" running COMMAND in DIR
#   screen               the pane's text, one line a row
#   wait_until CMD...    true once CMD is; false after $HARNESS_WAIT seconds (10)
#   fail / pass / skip / finish   the result of a check, counted; with
#                        FAIL_FAST=1 a failure shows the screen and ends the script

HARNESS_WAIT=${HARNESS_WAIT:-10}
FAIL_FAST=${FAIL_FAST:-0}
FAILURES=0
SKIPPED=""

harness_start() {
  HARNESS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/velkora-$1.XXXXXX") || {
    echo "cannot make a scratch directory under ${TMPDIR:-/tmp}"
    exit 1
  }
  SOCKET="velkora-$1-$$"
  # The socket lives in the scratch directory, never in a shared one.
  TMUX_TMPDIR=$HARNESS_DIR
  export TMUX_TMPDIR
  unset TMUX
  trap harness_cleanup EXIT
}

harness_cleanup() {
  command -v tmux >/dev/null 2>&1 && tm kill-server >/dev/null 2>&1
  [ -n "${HARNESS_DIR:-}" ] && rm -rf "$HARNESS_DIR"
  return 0
}

tm() { tmux -u -L "$SOCKET" -f /dev/null "$@"; }

# new_pane COMMAND [DIR]: the server started afresh with one 80×25 session
# "main" whose pane runs COMMAND (under sh) in DIR (the current one if not
# given); the pane stays when COMMAND ends. False if tmux does not start. The old server may still be going away: the new one has a
# socket of its own.
new_pane() {
  tm kill-server >/dev/null 2>&1
  SOCKET="$SOCKET.n"
  tm new-session -d -s main -x 80 -y 25 -c "${2:-$PWD}" "$1" || {
    echo "cannot start tmux"
    return 1
  }
  tm set-option -g status off >/dev/null
  tm set-option -g remain-on-exit on >/dev/null
  tm set-option -g window-size manual >/dev/null
  tm resize-window -t main -x 80 -y 25 >/dev/null
}

screen() { tm capture-pane -p -t main; }
show_screen() { echo "---- screen ----"; screen; echo "----------------"; }

# Conditions on the screen: a fixed text anywhere, an extended regular
# expression on some line, a fixed text on row N (from 1).
on_screen() { screen | grep -qF -- "$1"; }
screen_matches() { screen | grep -Eq -- "$1"; }
not_on_screen() { ! screen | grep -Eq -- "$1"; }
on_row() { screen | sed -n "$1p" | grep -qF -- "$2"; }

lacks_text() { ! on_screen "$1"; }

# wait_within SECONDS CMD...: true once CMD is, polled every 0.1 s; false when
# the time is up.
wait_within() {
  _limit=$(($1 * 10))
  shift
  _n=0
  while [ "$_n" -lt "$_limit" ]; do
    "$@" && return 0
    sleep 0.1
    _n=$((_n + 1))
  done
  return 1
}
wait_until() { wait_within "$HARNESS_WAIT" "$@"; }

# wait_for REGEX [SECONDS] / wait_gone REGEX [SECONDS]: until some line
# matches / until none does; false when the time is up.
wait_for() { wait_within "${2:-$HARNESS_WAIT}" screen_matches "$1"; }
wait_gone() { wait_within "${2:-$HARNESS_WAIT}" not_on_screen "$1"; }

fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
  if [ "$FAIL_FAST" = 1 ]; then
    show_screen
    exit 1
  fi
}
pass() { echo "ok: $*"; }
skip() {
  echo "skipped: $*"
  SKIPPED="$SKIPPED $1"
}
# check WHAT COMMAND...: a pass or a failure named WHAT.
check() {
  _what=$1
  shift
  if "$@"; then pass "$_what"; else fail "$_what"; fi
}
have() { command -v "$1" >/dev/null 2>&1; }

# The script's status: 1 after a failure (with the screen, if one is up),
# 77 (skipped) when a check could not run for want of a tool, else 0.
finish() {
  if [ "$FAILURES" -ne 0 ]; then
    tm has-session -t main >/dev/null 2>&1 && show_screen
    exit 1
  fi
  if [ -n "$SKIPPED" ]; then
    echo "skipped for want of:$SKIPPED"
    exit 77
  fi
  exit 0
}

# Fails (so with FAIL_FAST=1 ends the script) unless TEXT appears / goes away.
wait_text() { wait_until on_screen "$1" || fail "'$1' did not appear"; }
wait_text_gone() { wait_until lacks_text "$1" || fail "'$1' did not go away"; }

# Raw bytes to the pane, as the terminal would send them.
send_raw() {
  # shellcheck disable=SC2046
  tm send-keys -t main -H $(printf '%s' "$1" | od -An -tx1)
}

click() {  # column, row (1-based): SGR press and release of the left button
  send_raw "$(printf '\033[<0;%s;%sM' "$1" "$2")"
  sleep 0.2
  send_raw "$(printf '\033[<0;%s;%sm' "$1" "$2")"
}

# ---- the e2e scripts (bash, python3) --------------------------------------------

# shellcheck disable=SC2034  # VELKORA, KEYECHO, WORK, PANE_TERM are for the script
# e2e_begin PROGRAM BUILD: the program and the build directory as CTest passes
# them, ports looked for in an empty tree, the tools checked (status 77, which
# CTest reports as skipped, when one is missing) and the harness started.
e2e_begin() {
  set -u
  VELKORA=$(realpath "$1")
  BUILD=$(realpath "$2")
  KEYECHO="$BUILD/keyecho"
  # Never this machine's /dev (CTest sets the variable for every test; this
  # default is for a run by hand).
  VELKORA_DEVICE_ROOT="${VELKORA_DEVICE_ROOT:-$BUILD/tests/no-devices}"
  export VELKORA_DEVICE_ROOT
  mkdir -p "$VELKORA_DEVICE_ROOT"
  for _tool in tmux python3; do
    if ! have "$_tool"; then
      echo "skipped: $_tool is not installed"
      exit 77
    fi
  done
  harness_start e2e
  WORK=$HARNESS_DIR
  LANG=C.UTF-8 LC_ALL=C.UTF-8
  export LANG LC_ALL
  unset NO_COLOR
  # The terminal type inside tmux: its own if the system knows it.
  PANE_TERM=screen
  for _t in tmux-256color screen-256color; do
    if infocmp "$_t" >/dev/null 2>&1; then PANE_TERM=$_t; break; fi
  done
}

# e2e_shell PROGRAM BUILD: e2e_begin, then a plain bash at a prompt in the
# session, each failure ending the script (the main-window scripts).
e2e_shell() {
  e2e_begin "$@"
  FAIL_FAST=1
  start_bash
}

# A scratch directory $WORK with a short path, for a device path the splash
# shows whole: under $TMPDIR when that is short, else under /tmp; removed on exit.
short_work_dir() {
  _top=${TMPDIR:-/tmp}
  [ ${#_top} -le 12 ] || _top=/tmp
  WORK=$(mktemp -d "$_top/vkXXXX") || exit 1
  trap 'harness_cleanup; rm -rf "$WORK"' EXIT
}

# The parport stand-in, preloaded by the tests that need it, in $FAKE; without
# it the test is skipped.
need_parport_fake() {
  FAKE="$BUILD/tests/libparport_fake.so"
  if [ ! -e "$FAKE" ]; then
    echo "skipped: the parport stand-in is not built"
    exit 77
  fi
}

# A clean environment for a pane: what a fresh login has, and the empty tree
# the ports are looked for in.
pane_env() {
  printf "env -i HOME='%s' PATH='%s' TERM=%s LC_ALL=C.UTF-8 VELKORA_DEVICE_ROOT='%s'" \
    "$WORK" "$PATH" "$PANE_TERM" "$VELKORA_DEVICE_ROOT"
}

# A plain bash with this script's environment, at a prompt.
start_bash() { new_pane "bash --norc --noprofile" || exit 1; }

# A plain interactive shell in a clean environment, with the prompt "$ ".
start_shell() {
  new_pane "$(pane_env) PS1='$ ' bash --norc --noprofile -i" "$WORK" || exit 1
  wait_for '^\$' 10 || { echo "FAIL: the shell did not start"; exit 1; }
}

# COMMAND straight as the pane's command (under sh, no job control), in a clean
# environment; the pane stays when it ends.
run_in_pane() { new_pane "$(pane_env) $1" "$WORK" || exit 1; }

expect_screen() {  # expect_screen REGEX WHAT
  if wait_for "$1" 5; then pass "$2"; else fail "$2 (no line matching '$1')"; fi
}

type_line() { tm send-keys -t main -l "$1"; tm send-keys -t main Enter; }

# Pane state as tmux tracks it: alternate screen, mouse modes, cursor shown.
pane_modes() { tm display-message -p -t main '#{alternate_on} #{mouse_button_flag} #{mouse_sgr_flag} #{cursor_flag}'; }

# expect_modes "ALT MOUSE SGR CURSOR" WHAT: the pane modes are as wanted.
expect_modes() {
  _got=$(pane_modes)
  if [ "$_got" = "$1" ]; then pass "$2"; else fail "$2 (pane modes $_got, wanted $1)"; fi
}

# The process running in the pane under its shell.
program_pid() {
  pgrep -P "$(tm display-message -p -t main '#{pane_pid}')" | head -n 1
}

# The text of row Y (1-based) from column X (1-based), LEN characters (python3:
# columns are characters, not bytes).
text_at() {
  screen | python3 -c '
import sys
y, x, n = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
rows = sys.stdin.read().split("\n")
row = rows[y - 1] if y <= len(rows) else ""
row = row.ljust(80)
print(row[x - 1:x - 1 + n])' "$1" "$2" "$3"
}

# Fails unless row Y from column X reads TEXT within $HARNESS_WAIT seconds.
expect_at() {
  _want=$3
  _len=$(python3 -c 'import sys; print(len(sys.argv[1]))' "$_want")
  _at() { [ "$(text_at "$1" "$2" "$_len")" = "$_want" ]; }
  wait_until _at "$1" "$2" || fail "row $1 column $2: expected '$_want', got '$(text_at "$1" "$2" "$_len")'"
}

# After the command line "velkora …; echo EXIT=$?": waits for the status line
# (the typed command shows "EXIT=$?" at once) and fails unless it reads EXIT=0.
exit_line_shown() { screen | grep -qE '^EXIT=[0-9]+$'; }
expect_exit_zero() {
  wait_until exit_line_shown
  screen | grep -qx "EXIT=0" || fail "exit status is not 0"
}

# editor_write_data PORT VALUE: the register editor (F3) on port PORT, a new
# data value typed over the old one, Enter; returns once the editor is closed.
editor_write_data() {
  tm send-keys -t main F3
  expect_at 8 29 " Редактируем порт LPT$1 "
  tm send-keys -t main "$2"
  expect_at 10 32 "$(printf '%-12s' "$2")"
  tm send-keys -t main Enter
  wait_text_gone "Редактируем"
}
