#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A capture of the simulated printer is the same bytes every time: F4 in the
# oscilloscope of two runs in a real terminal (each after a second of the live
# trace, the second after a strobe from the main window as well), and two
# runs of --capture, all give identical demo-u.osc and demo-s.osc.
#   bash main_capture_repeatable.sh <path-to-velkora> <build-dir>

# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/../support/tmux_harness.sh"
e2e_shell "$@"

mkdir "$WORK/f4-a" "$WORK/f4-b" "$WORK/cap-a" "$WORK/cap-b"

# One run of the program in DIR, its printer spooling to DIR/spool: past the
# splash, the live trace for a while (KEYS first, if any), then F4, F10 and Esc.
f4_capture() {  # DIR [KEYS...]
  local dir=$1
  shift
  tm send-keys -t main "clear; cd '$WORK/$dir' && '$VELKORA' --lpt1=sim-printer:spool; echo EXIT=\$?" Enter
  expect_at 12 39 "OK"
  tm send-keys -t main Enter
  expect_at 1 36 " Порт LPT1 "
  if [ $# -gt 0 ]; then tm send-keys -t main "$@"; fi
  sleep 1
  tm send-keys -t main F4
  expect_at 25 1 "Окно скоростного осцилографа"
  tm send-keys -t main F10
  wait_text_gone "Окно скоростного осцилографа"
  tm send-keys -t main Escape
  expect_exit_zero
}

f4_capture f4-a
# The strobe item (its hot key), whose handshake has settled long before the capture.
f4_capture f4-b "т"
[ "$(stat -c %s "$WORK/f4-b/spool")" = 2 ] || fail "the strobe item did not strobe: $(stat -c %s "$WORK/f4-b/spool") bytes"
for dir in cap-a cap-b; do
  (cd "$WORK/$dir" && "$VELKORA" --capture >out 2>&1) || fail "--capture in $dir: $(cat "$WORK/$dir/out")"
done
for f in demo-u.osc demo-s.osc; do
  [ "$(stat -c %s "$WORK/f4-a/$f" 2>/dev/null)" = 700 ] || fail "f4-a/$f is not 700 bytes"
  for dir in f4-b cap-a cap-b; do
    cmp -s "$WORK/f4-a/$f" "$WORK/$dir/$f" || fail "$dir/$f differs from f4-a/$f"
  done
done
grep -qx 'clock=simulated' "$WORK/f4-a/demo.osc.txt" || fail "f4-a/demo.osc.txt: $(cat "$WORK/f4-a/demo.osc.txt")"
echo "ok: four captures, one picture"
