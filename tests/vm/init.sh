#!/bin/busybox sh
# SPDX-License-Identifier: MIT
# shellcheck shell=dash
# The VM's first process: the file systems the checks need, then the checks,
# then power off. The checks' results go to the second serial line (/dev/ttyS1),
# which the host reads from a file; everything else goes to the console.
/bin/busybox --install -s /bin
export PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 TERM=linux
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts
mount -t devpts -o gid=5,mode=620,ptmxmode=666 devpts /dev/pts
mount -t tmpfs -o mode=1777 tmp /tmp
hostname vm
# One line per result on its own serial line: no kernel message can cut into it.
stty -F /dev/ttyS1 raw -echo 115200 2>/dev/null
sh /checks.sh /dev/ttyS1
echo "checks ended with status $?"
sync
poweroff -f
