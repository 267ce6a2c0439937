#!/usr/bin/env bash
# CPU cost of the program sitting idle on its main screen in a real terminal.
#
#   bench/idle_cpu.sh [-s SECONDS] [-k TMUX-KEYS] [PROGRAM [ARGS...]]
#
# Starts PROGRAM (default build/velkora) in a detached 80×25 tmux session,
# optionally types TMUX-KEYS (e.g. "Enter" to pass a splash), lets it settle,
# then reads its CPU time from /proc/PID/stat over SECONDS (default 10) and
# prints it as percent of one core. Goal: at most 0.5 %.
set -euo pipefail
seconds=10
keys=""
while getopts "s:k:" opt; do
  case $opt in
    s) seconds=$OPTARG ;;
    k) keys=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- "$(dirname "$0")/../build/velkora"
prog=$(realpath "$1")
shift
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 2; }

socket="velkora-bench-$$"
T() { tmux -u -L "$socket" -f /dev/null "$@"; }
trap 'T kill-server >/dev/null 2>&1 || true' EXIT
export LC_ALL=C.UTF-8
# No port of this machine is detected: ports are looked for in an empty tree.
if [ -z "${VELKORA_DEVICE_ROOT:-}" ]; then
  VELKORA_DEVICE_ROOT=$(mktemp -d /tmp/velkora-no-devices.XXXXXX)
  trap 'T kill-server >/dev/null 2>&1 || true; rm -rf "$VELKORA_DEVICE_ROOT"' EXIT
fi
export VELKORA_DEVICE_ROOT
cmd=$(printf '%q ' "$prog" "$@")
T new-session -d -x 80 -y 25 "TERM=tmux-256color exec $cmd"
T set-option -g status off
sleep 1
[ -n "$keys" ] && T send-keys $keys
sleep 1
pid=$(T display-message -p '#{pane_pid}')

ticks_of() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }   # utime + stime
ns_of() { if [ -r "/proc/$1/schedstat" ]; then awk '{ print $1 }' "/proc/$1/schedstat"; else echo 0; fi; }

hz=$(getconf CLK_TCK)
t0=$(ticks_of "$pid"); n0=$(ns_of "$pid"); w0=$(date +%s%N)
sleep "$seconds"
t1=$(ticks_of "$pid"); n1=$(ns_of "$pid"); w1=$(date +%s%N)
T capture-pane -p | head -n 3 | sed 's/^/  screen: /'
awk -v t="$((t1 - t0))" -v hz="$hz" -v ns="$((n1 - n0))" -v wall="$((w1 - w0))" -v prog="$(basename "$prog")" 'BEGIN {
  printf "%s idle for %.1f s: CPU %.3f %% of one core (/proc/PID/stat, %d ticks at %d Hz)", prog, wall / 1e9, 100 * t / hz / (wall / 1e9), t, hz
  if (ns > 0) printf "; %.3f %% by schedstat", 100 * ns / wall
  printf "\n"
}'
