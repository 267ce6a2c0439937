# Shared by the terminal_*.sh tests: a detached 80×25 tmux session on its own
# socket, a plain shell in it, and helpers to type and to read the screen.
# Sourced with $1 = path of velkora, $2 = build directory.

set -u
VELKORA=$(realpath "$1")
BUILD=$(realpath "$2")
KEYECHO="$BUILD/keyecho"
# Ports are looked for in an empty tree, never in this machine's /dev (CTest
# sets the variable for every test; this default is for a run by hand).
export VELKORA_DEVICE_ROOT="${VELKORA_DEVICE_ROOT:-$BUILD/tests/no-devices}"
mkdir -p "$VELKORA_DEVICE_ROOT"

# A test that cannot run says so with status 77, which CTest reports as skipped.
for tool in tmux python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velkora-e2e-XXXXXX")
SOCKET="velkora-e2e-$$"
TMUX_TMPDIR="$WORK"
export TMUX_TMPDIR
unset TMUX
export LC_ALL=C.UTF-8

T() { tmux -u -L "$SOCKET" -f /dev/null "$@"; }

cleanup() {
  T kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

FAILURES=0
fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}
pass() { echo "ok: $*"; }

finish() {
  if [ "$FAILURES" -ne 0 ]; then
    echo "--- screen ---"
    screen_text
    exit 1
  fi
  exit 0
}

# The terminal type inside tmux: its own if the system knows it.
PANE_TERM=screen
for t in tmux-256color screen-256color; do
  if infocmp "$t" >/dev/null 2>&1; then PANE_TERM=$t; break; fi
done

# A fresh session running a plain interactive shell with the prompt "$ ".
start_shell() {
  T kill-server >/dev/null 2>&1
  T new-session -d -x 80 -y 25 -c "$WORK" \
    "env -i HOME='$WORK' PATH='$PATH' TERM=$PANE_TERM LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"
  T set-option -g status off
  T set-option -g window-size manual
  T resize-window -x 80 -y 25
  wait_for '^\$' 10 || { echo "FAIL: the shell did not start"; exit 1; }
}

# A fresh session running COMMAND straight as the pane's command (under sh, no
# job control); the pane stays when it ends.
run_in_pane() {
  T kill-server >/dev/null 2>&1
  SOCKET="$SOCKET.n"  # a server of its own: the old one may still be going away
  T new-session -d -x 80 -y 25 -c "$WORK" "env -i HOME='$WORK' PATH='$PATH' TERM=$PANE_TERM LC_ALL=C.UTF-8 $1"
  T set-option -g status off
  T set-option -g remain-on-exit on
  T set-option -g window-size manual
  T resize-window -x 80 -y 25
}

screen_text() { T capture-pane -p -t 0; }

# wait_for REGEX [SECONDS]: until a line of the screen matches (extended regex).
wait_for() {
  local pattern=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    if screen_text | grep -Eq -- "$pattern"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# wait_gone REGEX [SECONDS]: until no line matches.
wait_gone() {
  local pattern=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    if ! screen_text | grep -Eq -- "$pattern"; then return 0; fi
    sleep 0.05
  done
  return 1
}

expect_screen() {  # expect_screen REGEX WHAT
  if wait_for "$1" 5; then pass "$2"; else fail "$2 (no line matching '$1')"; fi
}

type_line() { T send-keys -t 0 -l "$1"; T send-keys -t 0 Enter; }

# Pane state as tmux tracks it: alternate screen, mouse modes, cursor shown.
pane_modes() { T display-message -p -t 0 '#{alternate_on} #{mouse_button_flag} #{mouse_sgr_flag} #{cursor_flag}'; }

# expect_modes "ALT MOUSE SGR CURSOR" WHAT: the pane modes are as wanted.
expect_modes() {
  local got
  got=$(pane_modes)
  if [ "$got" = "$1" ]; then pass "$2"; else fail "$2 (pane modes $got, wanted $1)"; fi
}

# The process running in the pane under its shell.
program_pid() {
  local shell
  shell=$(T display-message -p -t 0 '#{pane_pid}')
  pgrep -P "$shell" | head -n 1
}
