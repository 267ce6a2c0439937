# Shared by the main_*.sh tests: the program in a detached 80×25 tmux session on
# its own socket, with helpers that read the screen by position and send raw
# terminal bytes. Sourced with $1 = path of velkora, $2 = build directory.
set -u

VELKORA=$(realpath "$1")
BUILD=$(realpath "$2")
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

SOCKET="velkora-${SESSION_NAME:-main}-$$"
tm() { tmux -L "$SOCKET" "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1 || true; }
trap cleanup EXIT

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset NO_COLOR TMUX

tm -u -f /dev/null new-session -d -s main -x 80 -y 25 "bash --norc --noprofile" || {
  echo "cannot start tmux"
  exit 1
}
tm set-option -t main status off >/dev/null

screen() { tm capture-pane -p -t main; }

# The parport stand-in, preloaded by the tests that need it, in $FAKE; without
# it the test is skipped.
need_parport_fake() {
  FAKE="$BUILD/tests/libparport_fake.so"
  if [ ! -e "$FAKE" ]; then
    echo "skipped: the parport stand-in is not built"
    exit 77
  fi
}

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  screen
  exit 1
}

# The text of row Y (1-based) from column X (1-based), LEN characters.
text_at() {
  screen | python3 -c '
import sys
y, x, n = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
rows = sys.stdin.read().split("\n")
row = rows[y - 1] if y <= len(rows) else ""
row = row.ljust(80)
print(row[x - 1:x - 1 + n])' "$1" "$2" "$3"
}

# Waits (at most 10 s) until row Y from column X reads TEXT.
expect_at() {
  local y=$1 x=$2 want=$3 got=""
  local n
  n=$(python3 -c 'import sys; print(len(sys.argv[1]))' "$want")
  for _ in $(seq 100); do
    got=$(text_at "$y" "$x" "$n")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "row $y column $x: expected '$want', got '$got'"
}

wait_for() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "'$1' did not appear"
}

wait_gone() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "'$1' did not go away"
}

# Raw bytes to the pane, as the terminal would send them.
send_raw() {
  # shellcheck disable=SC2046
  tm send-keys -t main -H $(printf '%s' "$1" | od -An -tx1)
}

click() {  # column, row (1-based): SGR press and release of the left button
  send_raw $'\e'"[<0;$1;$2M"
  sleep 0.2
  send_raw $'\e'"[<0;$1;$2m"
}

# After the command line "velkora …; echo EXIT=$?": waits for the status line
# (the typed command shows "EXIT=$?" at once) and fails unless it reads EXIT=0.
expect_exit_zero() {
  for _ in $(seq 100); do
    screen | grep -qE '^EXIT=[0-9]+$' && break
    sleep 0.1
  done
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
  wait_gone "Редактируем"
}
