#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real kernel drivers, in a QEMU virtual machine: Debian's kernel with its
# parport, parport_pc, ppdev and lp modules drives QEMU's parallel port at 378h,
# whose strobed bytes land in a file here. The checks run inside the VM
# (checks.sh); their results come back on the VM's second serial line. This
# script asserts every named result and the bytes that landed.
#
#   bash run_vm.sh BUILD-DIR PROGRAM...      (PROGRAM: velkora, osc2vcd, ...)
#
# Exit status 77 (skipped): QEMU, a static busybox, tmux or the kernel package
# cannot be had here. VELKORA_VM_ACCEL=kvm uses KVM instead of the software
# emulation (TCG), which is the default: KVM is not usable on every host that
# has /dev/kvm, and a VM that hangs costs the whole time limit.
set -uo pipefail

BUILD=$(realpath "$1")
shift
HERE=$(cd "$(dirname "$0")" && pwd)
started=$(date +%s.%N)

skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAIL: $*"
  exit 1
}
elapsed() { awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

command -v qemu-system-x86_64 >/dev/null 2>&1 || skip "qemu-system-x86_64 is not installed (qemu-system-x86)"
command -v tmux >/dev/null 2>&1 || skip "tmux is not installed"

kernel=$(bash "$HERE/fetch_kernel.sh" "$BUILD/vm-cache")
case $? in
  0) ;;
  77) skip "the kernel package cannot be had here" ;;
  *) fail "the kernel package could not be unpacked" ;;
esac

WORK="$BUILD/vm-run"
rm -rf "$WORK"
mkdir -p "$WORK"
bash "$HERE/build_initramfs.sh" "$WORK/initramfs.cpio.gz" "$kernel" "$BUILD" "$@"
case $? in
  0) ;;
  77) skip "the initramfs cannot be built here" ;;
  *) fail "the initramfs could not be built" ;;
esac
echo "kernel: $kernel; initramfs $(stat -c %s "$WORK/initramfs.cpio.gz") bytes, ready after $(elapsed) s"

accel=${VELKORA_VM_ACCEL:-tcg}
: >"$WORK/landed.bin"
# The console (kernel and checks' transcript) and the results on the two serial
# lines; the parallel port's printer writes into landed.bin.
timeout --kill-after=5 170 qemu-system-x86_64 -accel "$accel" -m 384 -smp 1 -nographic -no-reboot \
  -nic none -monitor none -kernel "$kernel/vmlinuz" -initrd "$WORK/initramfs.cpio.gz" \
  -append "console=ttyS0 panic=-1 loglevel=4" \
  -serial "file:$WORK/console.log" -serial "file:$WORK/results.txt" \
  -parallel "file:$WORK/landed.bin" >"$WORK/qemu.log" 2>&1
qemu_status=$?
echo "VM ran for $(elapsed) s in all (qemu status $qemu_status, $accel)"
tr -d '\r' <"$WORK/results.txt" >"$WORK/results.clean"

failed=0
if ! grep -q '^DONE' "$WORK/results.clean"; then
  echo "FAIL: the checks did not finish (qemu status $qemu_status); the console's last lines:"
  tail -n 40 "$WORK/console.log"
  failed=1
fi

# Every check the VM must report, and its result.
CHECKS="ports_loaded ports_group_member ports_not_member ports_lp_holds ports_without_ppdev
  ports_without_ppdev_named ports_no_port printer_control_item1 end_normal free_after_normal_end
  capture_ppdev end_sigTERM free_after_sigTERM end_sigKILL free_after_sigKILL capture_io
  printer_service_ppdev printer_service_io unbound_ffh unbound_normal_end rebound
  io_other_device io_parport_pc io_unlisted io_not_root same_device control_ppdev control_io io_lockdown
  pins_set_get_ppdev pins_set_get_io pins_handshake_ppdev pins_handshake_io free_after_pins
  record_max_ppdev record_max_io"
# Checks of behaviour still being mended: their results are shown, not asserted.
PENDING=""
for name in $CHECKS; do
  line=$(grep -m 1 "^RESULT $name " "$WORK/results.clean")
  if echo " $PENDING " | grep -q " $name "; then
    echo "pending (not asserted yet): $name: ${line:-not reported}"
  elif [ -z "$line" ]; then
    echo "FAIL: $name: not reported by the VM"
    failed=1
  elif [ "$(echo "$line" | cut -d' ' -f3)" = ok ]; then
    echo "ok: $name: $(echo "$line" | cut -d' ' -f4-)"
  else
    echo "FAIL: $name: $(echo "$line" | cut -d' ' -f4-)"
    failed=1
  fi
done
# A failure the VM reported under a name not listed above fails as well.
known=$(echo "$CHECKS" | tr -s ' \n' '||' | sed 's/^|//; s/|$//')
others=$(grep '^RESULT [^ ]* FAIL ' "$WORK/results.clean" | grep -vE "^RESULT ($known) ")
if [ -n "$others" ]; then
  echo "$others" | sed 's/^RESULT /FAIL: /'
  failed=1
fi
grep '^FIGURE ' "$WORK/results.clean" | sed 's/^FIGURE /figure: /'

# The bytes that landed in QEMU's printer file: each step's bytes, in order, once.
want=$(grep '^LANDED ' "$WORK/results.clean" | cut -d' ' -f3- | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
got=$(od -An -v -tx1 "$WORK/landed.bin" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
if [ "$want" = "$got" ] && [ -n "$got" ]; then
  echo "ok: landed: $(stat -c %s "$WORK/landed.bin") bytes, each step's bytes once and in order"
else
  echo "FAIL: landed bytes differ from what the steps strobed"
  grep '^LANDED ' "$WORK/results.clean" | sed 's/^LANDED /  step /'
  echo "  want: $want"
  echo "  got:  $got"
  failed=1
fi

echo "vm test: $(elapsed) s"
if [ "$failed" -ne 0 ]; then
  echo "the VM's transcript: $WORK/console.log"
  exit 1
fi
echo "ok"
