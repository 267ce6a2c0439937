#!/usr/bin/env bash
# A capture on the simulated printer, converted with osc2vcd --wires-only, read
# by sigrok-cli's own VCD import: it must see the nine lines, with nSTROBE low
# for exactly samples 100…199 of the measured time base and BUSY rising while
# the strobe is low. Status 77 (skipped) when sigrok-cli is not installed.
#   sigrok_cli.sh VELKORA OSC2VCD
set -u
VELKORA=$(realpath "$1")
OSC2VCD=$(realpath "$2")
command -v sigrok-cli >/dev/null 2>&1 || { echo "skipped: sigrok-cli is not installed"; exit 77; }
WORK=$(mktemp -d /tmp/velkora-interop.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
die() { echo "FAIL: $*"; exit 1; }
# No port of this machine is detected (CTest sets the variable; this is for a run by hand).
export VELKORA_DEVICE_ROOT="${VELKORA_DEVICE_ROOT:-$WORK/no-devices}"
mkdir -p "$VELKORA_DEVICE_ROOT"

"$VELKORA" --capture --lpt1=sim-printer:"$WORK/spool" </dev/null >capture.out 2>&1 ||
  die "velkora --capture: $(cat capture.out)"
"$OSC2VCD" --wires-only -o wires.vcd . 2>osc2vcd.err || die "osc2vcd --wires-only: $(cat osc2vcd.err)"
grep -q '^\$var wire 8 ' wires.vcd && die "--wires-only still declares a vector"
duration=$(sed -n 's/^duration_ns=//p' demo.osc.txt)
[[ $duration =~ ^[0-9]+$ ]] || die "no duration in demo.osc.txt: $(cat demo.osc.txt)"

# One row per time unit (1 ns) is a row per nanosecond of the capture; a slow
# capture (sanitizers, a loaded machine) is downsampled to stay near 200 000
# rows, and its edges may then fall one row either side.
factor=$((duration / 200000 + 1))
slack=$((factor > 1 ? 1 : 0))
sigrok-cli -i wires.vcd -I vcd:downsample=$factor -O csv:label=channel:header=false >sigrok.csv 2>sigrok.err ||
  die "sigrok-cli: $(cat sigrok.err)"
echo "capture: $duration ns; sigrok-cli rows of $factor ns"

# Sample k (0-based) begins at round(k * duration / 700) ns, as osc2vcd writes it.
at() { echo $(((($1 * duration * 2 + 700) / 1400) / factor)); }
awk -F, -v slack="$slack" -v low_from="$(at 99)" -v low_to="$(at 199)" -v end="$(at 700)" '
  function near(got, want) { return got >= want - slack && got <= want + slack }
  /^META / { next }
  !header {
    header = 1
    if ($0 != "nSTROBE,nACK,BUSY,PE,SLCT,nAUTOFD,nERROR,nINIT,nSELIN") { print "FAIL: channels: " $0; bad = 1 }
    next
  }
  {
    if (NF != 9) { print "FAIL: row " row " has " NF " fields: " $0; bad = 1; exit }
    if ($1 == 0) { if (first == "") first = row; last = row; ++low }
    if ($3 == 1 && busy == "") busy = row
    ++row
  }
  END {
    if (bad) exit 1
    printf "nSTROBE low in rows %s…%s (%d rows), expected %d…%d; BUSY from row %s; %d rows, expected %d\n",
           first, last, low, low_from, low_to - 1, busy, row, end
    if (first == "" || !near(first, low_from) || !near(last + 1, low_to) || last - first + 1 != low) {
      print "FAIL: nSTROBE is not low for exactly samples 100…199"; exit 1
    }
    if (busy == "" || busy < first || busy > last) { print "FAIL: BUSY does not rise during the strobe"; exit 1 }
    if (!near(row, end)) { print "FAIL: the rows do not span the capture"; exit 1 }
  }' sigrok.csv || exit 1
echo "ok: sigrok-cli reads the nine wires of --wires-only"

# The default dump, with its two register vectors, for the record only: this
# viewer's import may refuse vectors (libsigrok 0.5 reads no sample of it).
"$OSC2VCD" -o full.vcd . && sigrok-cli -i full.vcd -I vcd -O csv:header=false >full.csv 2>full.err
echo "default dump in sigrok-cli: status $?, $(grep -vc '^META ' full.csv) rows; $(head -c 200 full.err)"
exit 0
