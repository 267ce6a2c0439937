#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The VM test's initramfs: a static busybox, the built programs with the shared
# libraries ldd lists for them (and the loader), tmux to drive the full-screen
# program, the terminfo and locale they need, the help file, the parallel-port
# modules, and the VM's init and checks.
#
#   bash build_initramfs.sh OUT.cpio.gz KERNEL-DIR BIN-DIR PROGRAM...
#
# KERNEL-DIR is what fetch_kernel.sh unpacked (modules/*.ko); BIN-DIR holds
# velkora.hlp; each PROGRAM goes to /usr/bin. Exit status 77: a tool it needs is
# missing here.
set -euo pipefail

OUT=$1
KERNEL=$2
BIN=$3
shift 3
HERE=$(cd "$(dirname "$0")" && pwd)

BUSYBOX=""
for b in /bin/busybox /usr/bin/busybox; do
  if [ -x "$b" ] && ! ldd "$b" >/dev/null 2>&1; then BUSYBOX=$b; break; fi
done
[ -n "$BUSYBOX" ] || { echo "vm initramfs: no static busybox (busybox-static)" >&2; exit 77; }
TMUX_BIN=$(command -v tmux) || { echo "vm initramfs: tmux is not installed" >&2; exit 77; }

ROOT=$(mktemp -d "${OUT}.root-XXXXXX")
chmod 0755 "$ROOT"
trap 'rm -rf "$ROOT"' EXIT
mkdir -p "$ROOT"/{bin,sbin,usr/bin,usr/sbin,usr/share/velkora,etc,dev,proc,sys,tmp,run,root,home/alice,home/bob,modules}
chmod 1777 "$ROOT/tmp"
cp "$BUSYBOX" "$ROOT/bin/busybox"

# A program and every library it loads, at the paths the loader looks them up.
add_program() {
  local prog=$1 lib
  cp -L "$prog" "$ROOT/usr/bin/$(basename "$prog")"
  for lib in $(ldd "$prog" | awk '/=> \// { print $3 } /^\t\// { print $1 }'); do
    mkdir -p "$ROOT$(dirname "$lib")"
    [ -e "$ROOT$lib" ] || cp -L "$lib" "$ROOT$lib"
  done
}
for prog in "$@" "$TMUX_BIN"; do add_program "$prog"; done

cp "$BIN/velkora.hlp" "$ROOT/usr/share/velkora/velkora.hlp"
cp "$KERNEL"/modules/*.ko "$ROOT/modules/"

# The terminals the programs meet: tmux's panes (screen, tmux-256color) and the console.
for t in screen tmux tmux-256color linux vt100 dumb; do
  for d in /usr/share/terminfo /lib/terminfo /etc/terminfo; do
    f="$d/${t:0:1}/$t"
    if [ -e "$f" ]; then
      mkdir -p "$ROOT/usr/share/terminfo/${t:0:1}"
      cp -L "$f" "$ROOT/usr/share/terminfo/${t:0:1}/"
      break
    fi
  done
done
[ -e "$ROOT/usr/share/terminfo/s/screen" ] || { echo "vm initramfs: no terminfo for screen (ncurses-base)" >&2; exit 77; }
if [ -d /usr/lib/locale/C.utf8 ]; then
  mkdir -p "$ROOT/usr/lib/locale"
  cp -r /usr/lib/locale/C.utf8 "$ROOT/usr/lib/locale/"
fi

# Users: root; alice is in the port's group (lp), bob is not.
cat >"$ROOT/etc/passwd" <<'PASSWD'
root:x:0:0:root:/root:/bin/sh
alice:x:1000:1000:alice:/home/alice:/bin/sh
bob:x:1001:1001:bob:/home/bob:/bin/sh
PASSWD
cat >"$ROOT/etc/group" <<'GROUP'
root:x:0:
lp:x:7:alice
alice:x:1000:
bob:x:1001:
GROUP
chown 1000:1000 "$ROOT/home/alice" 2>/dev/null || true
chown 1001:1001 "$ROOT/home/bob" 2>/dev/null || true

install -m 0755 "$HERE/init.sh" "$ROOT/init"
install -m 0755 "$HERE/checks.sh" "$ROOT/checks.sh"
install -m 0644 "$HERE/../support/tmux_harness.sh" "$ROOT/tmux_harness.sh"

(cd "$ROOT" && find . -print | "$BUSYBOX" cpio -o -H newc 2>/dev/null) | gzip -1 >"$OUT.tmp"
mv "$OUT.tmp" "$OUT"
