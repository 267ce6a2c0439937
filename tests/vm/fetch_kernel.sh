#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The kernel of the VM test: Debian's linux-image-amd64 package (the versioned
# linux-image-*-amd64 package it depends on), fetched with apt-get download into
# CACHE and unpacked there with dpkg-deb: the kernel image and the parallel-port
# modules, decompressed. Nothing is installed on the host. A kernel already
# unpacked is used again without asking the archive.
#
#   bash fetch_kernel.sh CACHE [--update]
#
# Prints the directory of the unpacked kernel (vmlinuz, modules/*.ko) on
# standard output. Exit status 0: ready; 77: it cannot be had here (no package
# tools, no package lists, no archive); 1: it was fetched but is unusable.
# --update: run apt-get update once first if the package is not known (CI).
set -euo pipefail

CACHE=$1
UPDATE=${2:-}
MODULES=(parport parport_pc ppdev lp)

skip() {
  echo "vm kernel: $*" >&2
  exit 77
}

for tool in apt-cache apt-get dpkg-deb tar; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

# The versioned package behind linux-image-amd64.
versioned() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}
pkg=$(versioned || true)
if [ -z "$pkg" ] && [ "$UPDATE" = --update ] && [ "$(id -u)" -eq 0 ]; then
  apt-get update >&2 || true
  pkg=$(versioned || true)
fi
if [ -z "$pkg" ]; then
  # No package lists: a kernel unpacked before is as good.
  ready=$(find "$CACHE" -maxdepth 2 -name vmlinuz -printf '%h\n' 2>/dev/null | sort | tail -n 1)
  [ -n "$ready" ] && { echo "$ready"; exit 0; }
  skip "linux-image-amd64 is not known to apt (run apt-get update)"
fi

dir="$CACHE/$pkg"
if [ -f "$dir/vmlinuz" ] && [ -f "$dir/ready" ]; then
  echo "$dir"
  exit 0
fi

mkdir -p "$CACHE/deb"
deb=$(find "$CACHE/deb" -maxdepth 1 -name "${pkg}_*.deb" | head -n 1)
if [ -z "$deb" ]; then
  # apt-get download writes into the current directory; as root it may warn
  # that the sandbox user cannot reach it, which is harmless.
  # Stale package lists may name a version the archive no longer has.
  if ! (cd "$CACHE/deb" && apt-get download "$pkg" >&2); then
    if ! { [ "$UPDATE" = --update ] && [ "$(id -u)" -eq 0 ] && apt-get update >&2 &&
      (cd "$CACHE/deb" && apt-get download "$pkg" >&2); }; then
      skip "apt-get download $pkg failed"
    fi
  fi
  deb=$(find "$CACHE/deb" -maxdepth 1 -name "${pkg}_*.deb" | head -n 1)
  [ -n "$deb" ] || skip "apt-get download $pkg gave no package"
fi

rm -rf "$dir.tmp"
mkdir -p "$dir.tmp/unpacked" "$dir.tmp/modules"
# Only the kernel image and the parallel-port drivers are unpacked.
patterns=('./boot/vmlinuz-*')
for m in "${MODULES[@]}"; do patterns+=("*/$m.ko" "*/$m.ko.xz" "*/$m.ko.zst" "*/$m.ko.gz"); done
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$dir.tmp/unpacked" --wildcards "${patterns[@]}" 2>/dev/null || true
vmlinuz=$(find "$dir.tmp/unpacked/boot" -name 'vmlinuz-*' | head -n 1)
[ -n "$vmlinuz" ] || { echo "vm kernel: no kernel image in $deb" >&2; exit 1; }
mv "$vmlinuz" "$dir.tmp/vmlinuz"
for m in "${MODULES[@]}"; do
  f=$(find "$dir.tmp/unpacked" -regex ".*/$m\.ko\(\.xz\|\.zst\|\.gz\)?" | head -n 1)
  [ -n "$f" ] || { echo "vm kernel: no $m module in $deb" >&2; exit 1; }
  # busybox insmod takes plain modules only.
  case "$f" in
    *.xz) xz -dc "$f" >"$dir.tmp/modules/$m.ko" ;;
    *.zst) zstd -dqc "$f" >"$dir.tmp/modules/$m.ko" ;;
    *.gz) gzip -dc "$f" >"$dir.tmp/modules/$m.ko" ;;
    *) cp "$f" "$dir.tmp/modules/$m.ko" ;;
  esac
done
rm -rf "$dir.tmp/unpacked"
touch "$dir.tmp/ready"
rm -rf "$dir"
mv "$dir.tmp" "$dir"
echo "$dir"
