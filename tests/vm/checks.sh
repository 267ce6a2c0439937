#!/bin/sh
# SPDX-License-Identifier: MIT
# shellcheck shell=dash
# The checks inside the VM, against the kernel's own parport, parport_pc, ppdev
# and lp drivers and QEMU's parallel port at 378h (whose strobed bytes land in a
# file on the host). Each check ends in one line on $1:
#   RESULT NAME ok|FAIL DETAIL
# and the figures and the bytes each step strobes out in lines
#   FIGURE NAME VALUE        LANDED STEP HEX...
# The host compares the LANDED bytes, in order, with what reached its file.
# The full-screen program runs in a detached tmux session, read by capture-pane.
OUT=$1
DEV=/dev/parport0
PROGRAM_STATUS="Регистр состояния      = "

say() { echo "$*" >"$OUT"; }
uptime_s() { cut -d' ' -f1 /proc/uptime; }
ok() { say "RESULT $1 ok $2"; echo "== [$(uptime_s)] ok: $1: $2"; }
bad() { say "RESULT $1 FAIL $2"; echo "== [$(uptime_s)] FAIL: $1: $2"; }
figure() { say "FIGURE $1 $2"; echo "== figure $1 = $2"; }
landed() { say "LANDED $1 $2"; }

# The tmux harness (installed beside this script). Its waits last up to 30 s,
# in steps of 0.1 s: long, as the emulated machine may get only a share of a
# busy host.
HARNESS_WAIT=30
# shellcheck source=../support/tmux_harness.sh
. "$(dirname "$0")/tmux_harness.sh"
node_is() { [ -c $DEV ]; }
node_gone() { [ ! -e $DEV ]; }

load() { insmod "/modules/$1.ko" || echo "insmod $1 failed"; }
unload() { rmmod "$1" || echo "rmmod $1 failed"; }

# ports_check NAME WANT NOT-WANT COMMAND...: the command's output must hold the
# extended regular expression WANT and must not hold NOT-WANT (or "" for none).
ports_check() {
  name=$1 want=$2 unwanted=$3
  shift 3
  text=$("$@" 2>&1)
  status=$?
  echo "-- $name: $* (status $status)"
  echo "$text"
  first=$(echo "$text" | head -n 1)
  if ! echo "$text" | grep -qE -- "$want"; then
    bad "$name" "expected /$want/, got: $first"
  elif [ -n "$unwanted" ] && echo "$text" | grep -qE -- "$unwanted"; then
    bad "$name" "did not expect /$unwanted/, got: $(echo "$text" | grep -E -- "$unwanted" | head -n 1)"
  else
    ok "$name" "$(echo "$text" | grep -E -- "$want" | head -n 1)"
  fi
}

as_user() {  # as_user USER COMMAND...: the command as that user, with the user's groups
  user=$1
  shift
  su "$user" -s /bin/sh -c "$*"
}

OPENED="LPT1: ppdev:$DEV at 378h \(detected\): can be opened"

# ---- the drivers and the device node ----
for m in parport parport_pc ppdev; do load $m; done
if ! wait_until node_is; then
  bad setup "no $DEV after loading parport, parport_pc and ppdev"
  exit 1
fi
echo "modes: $(cat /proc/sys/dev/parport/parport0/modes) irq: $(cat /proc/sys/dev/parport/parport0/irq)"
figure kernel "$(uname -r)"
figure modes "$(cat /proc/sys/dev/parport/parport0/modes)"

# ---- velkora --ports ----
ports_check ports_loaded "$OPENED" "" velkora --ports

chgrp lp $DEV
chmod 0660 $DEV
ports_check ports_group_member "$OPENED" "" as_user alice velkora --ports
ports_check ports_not_member "permission denied \(group lp, mode crw-rw----\)" "busy" as_user bob velkora --ports
# The same user's --record is refused on the one line, with no file made, not
# made a recording of the simulation that stands in for the port.
ports_check record_not_member "permission denied \(group lp.*; nothing was recorded status=2$" "FILE MADE" \
  as_user bob "cd /tmp && out=\$(velkora --record=/tmp/refused.vcd --duration=1s 2>&1); echo \"\$out status=\$?\"; \
test -e /tmp/refused.vcd && echo FILE MADE"

load lp
ports_check ports_lp_holds "cannot be opened: $DEV: busy" "" velkora --ports
unload lp

unload ppdev
wait_until node_gone
ports_check ports_without_ppdev "no parport device found" "" velkora --ports
ports_check ports_without_ppdev_named "cannot be opened: $DEV: no such device" "busy" \
  velkora --lpt1=ppdev:$DEV --ports
load ppdev
wait_until node_is

# A node with no port behind it: the driver of the port unloaded, the node made by hand.
unload parport_pc
wait_until node_gone
mknod $DEV c 99 0
ports_check ports_no_port "cannot be opened: $DEV: port missing: no port is behind the device" "busy" velkora --ports
rm -f $DEV
load parport_pc
wait_until node_is || bad setup "no $DEV after reloading parport_pc"

# Direct I/O: an address /proc/ioports gives to another device is refused with
# its name; the port's own range is taken, with a word that parport_pc drives it;
# an address it does not list is taken too.
ports_check io_other_device "0060: keyboard" "can be opened" velkora --lpt1=io:0x60 --ports
ports_check io_parport_pc "io:0x378 at 378h \(--lpt1\): can be opened.*parport_pc|parport_pc.*io:0x378" "" \
  velkora --lpt1=io:0x378 --ports
ports_check io_unlisted "io:0x278 at 278h \(--lpt1\): can be opened" "" velkora --lpt1=io:0x278 --ports
# A headless run says the same warning on standard error, once, before its summary.
ports_check io_headless_warning "^warnings=1$" "" \
  sh -c 'velkora --lpt1=io:0x378 --record=/tmp/io.vcd --duration=1s 2>&1 >/dev/null |
    grep -c "parport_pc driver drives this port too" | sed "s/^/warnings=/"'
rm -f /tmp/io.vcd
ports_check io_not_root "cannot be opened: io:0x378: direct port I/O refused .*needs root" "" \
  as_user bob velkora --lpt1=io:0x378 --ports

# Two nodes of one device are one port, whatever their paths.
mknod /tmp/parport-alias c 99 0
ports_check same_device "are the same port" "" \
  velkora --lpt1=ppdev:$DEV --lpt2=ppdev:/tmp/parport-alias --ports
rm -f /tmp/parport-alias

# ---- the full-screen program in tmux ----
harness_start vm
new_pane /bin/sh / || bad setup "tmux does not start"
RUN=0

# At the splash; a box before it (a warning about a port, as io: on parport_pc's
# range gets) is closed with Enter first.
at_splash() {
  if on_screen " Внимание "; then
    tm send-keys -t main Enter
    sleep 0.5
    return 1
  fi
  on_row 12 "OK"
}
# start ARGS...: the program in the pane, past its splash, at the main window.
start() {
  RUN=$((RUN + 1))
  tm send-keys -t main "clear; velkora $*; echo EXIT$RUN=\$?" Enter
  wait_until at_splash || { show_screen; return 1; }
  tm send-keys -t main Enter
  wait_until on_row 1 " Порт LPT1 " || { show_screen; return 1; }
}
# end_program: Esc in the main window ends the program; true if it ended with status 0.
exit_shown() { screen | grep -qE "^EXIT$RUN=[0-9]+ *\$"; }
end_program() {
  tm send-keys -t main Escape
  wait_until exit_shown || { show_screen; return 1; }
  on_screen "EXIT$RUN=0" || { show_screen; return 1; }
}
ended_with() { wait_until on_screen "EXIT$RUN=$1" || { show_screen; return 1; }; }
# The register editor (F3): a new data value typed over the old one, Enter.
not_editing() { ! on_screen "Редактируем"; }
write_data() {
  tm send-keys -t main F3
  wait_until on_screen " Редактируем порт LPT1 " || { show_screen; return 1; }
  tm send-keys -t main -l "$1"
  tm send-keys -t main Enter
  wait_until not_editing || { show_screen; return 1; }
}
kill_program() { pid=$(pidof velkora) && kill -9 "$pid"; sleep 0.2; }

# Printer control item 1 through the printer service of the real port.
printer_control() {
  start || return 1
  tm send-keys -t main -l "у"
  wait_until on_screen "Управление принтером посредством кодов ESC/P" || { show_screen; return 1; }
  tm send-keys -t main Enter
  wait_until on_screen "Передача успешна" || { show_screen; return 1; }
  tm send-keys -t main Escape
  wait_until on_row 14 " Выход  ESC  " || { show_screen; return 1; }
}
if printer_control; then
  ok printer_control_item1 "Передача успешна"
  landed printer_control "1b 40 0d 0a"
else
  bad printer_control_item1 "the printer control did not report a transfer"
fi
if end_program; then
  ok end_normal "EXIT=0"
else
  bad end_normal "the program did not end with status 0"
  kill_program
fi
ports_check free_after_normal_end "$OPENED" "" velkora --ports

# capture_check NAME DATA-HEX ARGS...: one --capture; nSTROBE low at samples
# 100 to 199 alone, BUSY and nACK answering the strobe, as osc2vcd reads them.
capture_check() {
  name=$1 data=$2
  shift 2
  dir=/tmp/$name
  mkdir -p "$dir"
  text=$(velkora "$@" --capture="$dir" 2>&1) || { bad "$name" "velkora --capture failed: $text"; return; }
  echo "-- $name: $text"
  osc2vcd --csv "$dir" >"$dir/capture.csv" || { bad "$name" "osc2vcd failed"; return; }
  # Columns: sample,time_ns,status,control,nSTROBE,nACK,BUSY,...
  summary=$(awk -F, 'NR > 1 {
      s = $1
      if ((s >= 100 && s <= 199) != ($5 == 0)) wrong++
      if ($7 == 1) { if (!busy_from) busy_from = s; busy_to = s }
      if ($6 == 0) { if (!ack_from) ack_from = s; ack_to = s; acks++ }
      last_busy = $7
      if (s < 100 && $7 == 1) busy_before++
    } END {
      printf "strobe_wrong=%d busy_from=%d busy_to=%d ack_from=%d ack_to=%d ack_samples=%d busy_before=%d busy_at_end=%d\n",
        wrong, busy_from, busy_to, ack_from, ack_to, acks, busy_before, last_busy
    }' "$dir/capture.csv")
  figure "$name" "$summary; $(echo "$text" | sed 's/.*, //')"
  # The summary's names become variables.
  eval "$summary"
  # shellcheck disable=SC2154
  if [ "$strobe_wrong" -ne 0 ]; then
    bad "$name" "nSTROBE is not low at exactly samples 100-199 ($strobe_wrong samples differ)"
  elif [ "$busy_before" -ne 0 ] || [ "$busy_from" -lt 100 ] || [ "$busy_from" -gt 199 ]; then
    bad "$name" "BUSY does not answer the strobe: $summary"
  elif [ "$ack_samples" -eq 0 ] || [ "$ack_from" -lt 100 ]; then
    bad "$name" "no nACK pulse after the strobe: $summary"
  elif [ "$busy_at_end" -ne 0 ]; then
    bad "$name" "BUSY still high at the end of the capture: $summary"
  else
    ok "$name" "$summary"
    landed "$name" "$data"
  fi
}

# control_check NAME: the main window shows the control register as the chip
# holds it after the claim: interrupts enabled (bit 4), as parport_pc sets it
# for a port with an interrupt line.
control_check() {
  # The first refresh of the registers may come after the window title.
  if wait_until on_row 23 "Регистр управления     = 11011100 (220=DCh)"; then
    ok "$1" "$(screen | sed -n 23p | sed 's/^ *//')"
  else
    bad "$1" "row 23: $(screen | sed -n 23p | sed 's/^ *//')"
  fi
}

# ---- captures: through ppdev, then by direct I/O ----
# The data register is set in the editor first, so each capture's byte is its own.
if start && control_check control_ppdev && write_data 90 && end_program; then
  capture_check capture_ppdev 5a
else
  bad capture_ppdev "could not set the data register to 5Ah"
  kill_program
fi

# ---- the port is free again after SIGTERM and SIGKILL ----
for sig in TERM KILL; do
  code=143
  [ $sig = KILL ] && code=137
  if start; then
    kill -$sig "$(pidof velkora)"
    if ended_with $code; then
      ok "end_sig$sig" "EXIT=$code"
    else
      bad "end_sig$sig" "the program did not end with status $code"
      kill_program
    fi
  else
    bad "end_sig$sig" "the program did not start"
    kill_program
  fi
  ports_check "free_after_sig$sig" "$OPENED" "" velkora --ports
done

if start --lpt1=io:0x378 && control_check control_io && write_data 165 && end_program; then
  capture_check capture_io a5 --lpt1=io:0x378
else
  bad capture_io "could not set the data register to A5h by direct I/O"
  kill_program
fi

# ---- the printer service: bytes and time per byte ----
if command -v printer_rate >/dev/null; then
  for adapter in ppdev:$DEV io:0x378; do
    kind=${adapter%%:*}
    text=$(printer_rate --lpt1="$adapter" --bytes=100 2>&1)
    echo "-- printer_service_$kind: $text"
    if echo "$text" | grep -qE '^bytes=100 .*result=0'; then
      ok "printer_service_$kind" "$text"
      figure "printer_service_$kind" "$text"
      landed "printer_service_$kind" "$(printer_rate --pattern --bytes=100)"
    else
      bad "printer_service_$kind" "$text"
    fi
  done
else
  bad printer_service_ppdev "printer_rate is not in the VM"
  bad printer_service_io "printer_rate is not in the VM"
fi

# ---- the recorder at --rate=max beside the bare loops of the same port ----
# Figures only (the emulated machine's speed is the host's share): the
# recorder's samples in a second against a bare C loop of PPRSTATUS alone
# (ppdev) and of the three inb (io:), run one after the other.
if command -v port_loop >/dev/null; then
  for adapter in ppdev:$DEV io:0x378; do
    kind=${adapter%%:*}
    if [ "$kind" = ppdev ]; then bare=$(port_loop ppdev "$DEV" 1 2>&1); else bare=$(port_loop io 0x378 1 2>&1); fi
    summary=$(velkora --lpt1="$adapter" --record=/tmp/max_$kind.vcd --rate=max --duration=1s 2>/dev/null)
    samples=$(echo "$summary" | sed -n 's/.* recorded, \([0-9]*\) samples.*/\1/p')
    bare_hz=${bare#rate_hz=}
    echo "-- record_max_$kind: $summary; bare: $bare"
    case "$bare_hz$samples" in
      *[!0-9]*|"") bad "record_max_$kind" "no figures: recorder '$summary', bare loop '$bare'" ;;
      *)
        ratio=$(awk "BEGIN { printf \"%.2f\", $samples / $bare_hz }")
        ok "record_max_$kind" "recorder $samples samples/s, bare loop $bare_hz/s"
        figure "record_max_$kind" "recorder ${samples}/s, bare loop ${bare_hz}/s, ratio $ratio" ;;
    esac
  done
else
  bad record_max_ppdev "port_loop is not in the VM"
  bad record_max_io "port_loop is not in the VM"
fi

# ---- pin commands: a data byte set and read back in a later run, a byte by handshake ----
# pins_set_get NAME ADAPTER: --set in one run, --get in the next one (the data
# register keeps its value from one claim to the next).
pins_set_get() {
  name=$1 adapter=$2
  text=$(velkora --lpt1="$adapter" --set=data=0xA5 2>&1) || { bad "$name" "--set failed: $text"; return; }
  # Standard output alone: an io: port's warning goes to standard error.
  text=$(velkora --lpt1="$adapter" --get 2>/tmp/$name.err)
  echo "-- $name: $text; stderr: $(cat /tmp/$name.err)"
  case "$text" in
    "data=0xA5 "*" D0=1 D1=0 D2=1 D3=0 D4=0 D5=1 D6=0 D7=1 "*) ok "$name" "$text" ;;
    *) bad "$name" "expected data=0xA5 and its lines from --get, got: $text" ;;
  esac
}
pins_set_get pins_set_get_ppdev "ppdev:$DEV"
pins_set_get pins_set_get_io io:0x378
# What the next claim does to the control lines one run left: shown, not asserted.
velkora --set=nINIT=0,nAUTOFD=0 >/dev/null 2>&1
figure pins_control_next_claim "$(velkora --get 2>&1 | cut -d' ' -f3)"
# pins_handshake NAME ADAPTER HEX: the byte, a strobe, the printer's nACK awaited.
pins_handshake() {
  name=$1 adapter=$2 hex=$3
  text=$(velkora --lpt1="$adapter" --set=data=0x"$hex" --pulse=nSTROBE --wait=nACK:fall --timeout=2s \
    --rate=max 2>/tmp/$name.err)
  status=$?
  echo "-- $name: $text (status $status); stderr: $(cat /tmp/$name.err)"
  if [ $status -eq 0 ] && echo "$text" | grep -qE '^wait=nACK:fall seconds=[0-9.]+$'; then
    ok "$name" "$text"
    landed "$name" "$hex"
  else
    bad "$name" "status $status: $text"
  fi
}
pins_handshake pins_handshake_ppdev "ppdev:$DEV" 4b
pins_handshake pins_handshake_io io:0x378 4c
ports_check free_after_pins "$OPENED" "" velkora --ports

# ---- the pins window and the loopback self-test ----
# A toggle of D0 in the pins window (F5) reaches the data register, as the
# main window's panel shows once the window is closed.
pins_toggle() {
  start && write_data 0 || return 1
  tm send-keys -t main F5
  wait_until on_screen " Выводы разъема LPT1 " || { show_screen; return 1; }
  tm send-keys -t main Space
  wait_until on_row 5 "   2 D0      вых         1" || { show_screen; return 1; }
  tm send-keys -t main Escape
  wait_until on_row 21 "Состояние линий порта  = 00000001 (1=01h)" || { show_screen; return 1; }
}
if pins_toggle && end_program; then
  ok pins_toggle_d0 "D0 toggled: data register 01h"
else
  bad pins_toggle_d0 "the toggle of D0 did not reach the data register"
  kill_program
fi
# QEMU's port is no loopback plug: the self-test says so and exits 1, through
# ppdev and by direct I/O. QEMU's printer takes one of the test's strobes as a
# byte: the data register's 00h, set above.
for adapter in ppdev:$DEV io:0x378; do
  kind=${adapter%%:*}
  text=$(velkora --lpt1="$adapter" --selftest 2>/dev/null)
  status=$?
  echo "-- selftest_$kind: status $status"
  echo "$text"
  verdict=$(echo "$text" | tail -n 1)
  if [ "$status" -eq 1 ] && echo "$verdict" | grep -q "^no loopback plug: the inputs do not follow the outputs"; then
    ok "selftest_$kind" "$verdict"
    landed "selftest_$kind" "00"
  else
    bad "selftest_$kind" "status $status: $verdict"
  fi
done

# ---- the port unbound from its driver while the program watches it ----
pnp=""
for d in /sys/bus/pnp/drivers/parport_pc/*:*; do [ -e "$d" ] && pnp=${d##*/} && break; done
if start; then
  # The driver cannot be unloaded under a claim (ppdev holds a reference): shown, not asserted.
  figure rmmod_while_claimed "$(rmmod parport_pc 2>&1 && echo unloaded)"
  if [ -n "$pnp" ] && echo "$pnp" >/sys/bus/pnp/drivers/parport_pc/unbind; then
    if wait_until on_screen "${PROGRAM_STATUS}11111111 (255=FFh)" &&
      wait_until on_row 25 "LPT1: устройство недоступно"; then
      ok unbound_ffh "status FFh, row 25: LPT1: устройство недоступно"
    else
      show_screen
      bad unbound_ffh "no FFh and row-25 message after unbinding $pnp"
    fi
    if end_program; then
      ok unbound_normal_end "EXIT=0"
    else
      bad unbound_normal_end "no normal end"
      kill_program
    fi
    echo "$pnp" >/sys/bus/pnp/drivers/parport_pc/bind
    wait_until node_is
    ports_check rebound "$OPENED" "" velkora --ports
  else
    bad unbound_ffh "cannot unbind the port from parport_pc (pnp device '$pnp')"
    kill_program
  fi
else
  bad unbound_ffh "the program did not start"
  kill_program
fi

tm kill-server 2>/dev/null

# Last, as it cannot be undone: under kernel lockdown ioperm is refused even to
# root, and the message says why.
mount -t securityfs securityfs /sys/kernel/security 2>/dev/null
if [ -w /sys/kernel/security/lockdown ] && echo integrity >/sys/kernel/security/lockdown; then
  echo "lockdown: $(cat /sys/kernel/security/lockdown)"
  ports_check io_lockdown "cannot be opened: .*lockdown" "needs root" velkora --lpt1=io:0x378 --ports
else
  bad io_lockdown "this kernel offers no lockdown to switch on"
fi
figure checks_s "$(uptime_s)"
say "DONE"
