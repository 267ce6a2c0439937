#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A capture on the simulated printer, converted with osc2vcd's default dump,
# read by sigrok-cli's own VCD import: one row per sample of the simulated
# period (2 µs), 700 rows, the nine lines and the sixteen register bits, with
# nSTROBE low for exactly samples 100…199 and the printer's handshake as the
# help describes it: BUSY 10 µs after the strobe for 150 µs, then ACK low for
# 5 µs. GTKWave's vcd2fst must accept the same dump. Status 77 (skipped) when
# sigrok-cli or vcd2fst is not installed (the other's part still runs first).
#   sigrok_cli.sh VELKORA OSC2VCD
set -u
VELKORA=$(realpath "$1")
OSC2VCD=$(realpath "$2")
command -v sigrok-cli >/dev/null 2>&1 || { echo "skipped: sigrok-cli is not installed"; exit 77; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velkora-interop.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
die() { echo "FAIL: $*"; exit 1; }

mkdir empty-tree
VELKORA_DEVICE_ROOT="$WORK/empty-tree" "$VELKORA" --capture --lpt1=sim-printer:"$WORK/spool" </dev/null >capture.out 2>&1 ||
  die "velkora --capture: $(cat capture.out)"
grep -qx 'clock=simulated' demo.osc.txt || die "not a simulated time base: $(cat demo.osc.txt)"
grep -qx 'ns_per_sample=2000.000' demo.osc.txt || die "not 2000 ns a sample: $(cat demo.osc.txt)"
"$OSC2VCD" -o default.vcd . 2>osc2vcd.err || die "osc2vcd: $(cat osc2vcd.err)"

# One row per 2000 time units (1 ns each): one row per sample.
sigrok-cli -i default.vcd -I vcd:downsample=2000 -O csv:label=channel:header=false >sigrok.csv 2>sigrok.err ||
  die "sigrok-cli: $(cat sigrok.err)"
awk -F, '
  /^META / { next }
  !header {
    header = 1
    want = "nSTROBE,nACK,BUSY,PE,SLCT,nAUTOFD,nERROR,nINIT,nSELIN,S7,S6,S5,S4,S3,S2,S1,S0,C7,C6,C5,C4,C3,C2,C1,C0"
    if ($0 != want) { print "FAIL: channels: " $0; bad = 1; exit }
    next
  }
  {
    ++n  # sample number, 1-based
    if (NF != 25) { print "FAIL: sample " n " has " NF " fields: " $0; bad = 1; exit }
    if ($1 == 0) { if (first == "") first = n; last = n; ++low }
    if ($25 != ($1 == 0 ? 1 : 0)) { print "FAIL: C0 is not the inverse of nSTROBE at sample " n; bad = 1; exit }
    if ($3 == 1 && busy == "") busy = n
    if (busy != "" && $3 == 0 && ready == "") ready = n
    if ($2 == 0 && ack == "") ack = n
    if (ack != "" && $2 == 1 && ack_end == "") ack_end = n
  }
  END {
    if (bad) exit 1
    printf "%d samples; nSTROBE low in samples %s…%s; BUSY %s…%s, nACK low %s…%s (2 µs a sample)\n",
           n, first, last, busy, ready - 1, ack, ack_end - 1
    if (n != 700) { print "FAIL: not 700 samples"; exit 1 }
    if (first != 100 || last != 199 || low != 100) { print "FAIL: nSTROBE is not low for exactly samples 100…199"; exit 1 }
    # The handshake in µs, within a sample either side.
    b = (busy - 100) * 2; w = (ready - busy) * 2; a = (ack_end - ack) * 2
    printf "BUSY %d µs after the strobe for %d µs, ACK low %d µs\n", b, w, a
    if (b < 8 || b > 12) { print "FAIL: BUSY does not come 10 µs after the strobe"; exit 1 }
    if (w < 148 || w > 152) { print "FAIL: BUSY does not last 150 µs"; exit 1 }
    if (a < 4 || a > 6) { print "FAIL: ACK is not low for 5 µs"; exit 1 }
    if (ack < ready) { print "FAIL: ACK before BUSY ends"; exit 1 }
  }' sigrok.csv || exit 1
echo "ok: sigrok-cli reads the default dump"

# --wires-only still gives the nine lines alone.
"$OSC2VCD" --wires-only -o wires.vcd . || die "osc2vcd --wires-only"
sigrok-cli -i wires.vcd -I vcd:downsample=2000 -O csv:label=channel:header=false 2>/dev/null | grep -v '^META ' |
  head -1 | grep -qx 'nSTROBE,nACK,BUSY,PE,SLCT,nAUTOFD,nERROR,nINIT,nSELIN' || die "--wires-only: not the nine lines"

if command -v vcd2fst >/dev/null 2>&1; then
  vcd2fst default.vcd default.fst >vcd2fst.out 2>&1 || die "vcd2fst refused the dump: $(cat vcd2fst.out)"
  [ -s default.fst ] || die "vcd2fst wrote nothing"
  echo "ok: vcd2fst accepts the default dump"
else
  echo "skipped: vcd2fst (gtkwave) is not installed"
  exit 77
fi
exit 0
