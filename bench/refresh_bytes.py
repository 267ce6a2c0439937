#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Bytes written to the terminal per refresh in a steady state where nothing on
the screen changes. Goal: under 64 bytes.

    bench/refresh_bytes.py [--seconds S] [--before KEYS] [PROGRAM [ARGS...]]

The program runs on a pseudo-terminal of 80×25; after start-up settles, every
byte it writes for S seconds (default 10) is counted and divided by the
refreshes in that time (one every --refresh-ticks ticks of 1/18.2 s, default 4:
the live main window's default period). Prints bytes_per_refresh=; on stderr
also the figure per tick and per burst of output, and for comparison the bytes
of one refresh that changes a single line (a key the program answers, default
Down).
"""
import argparse
import os
import sys

sys.dont_write_bytecode = True  # no cache files next to the scripts
import time

from key_latency import parse_keys
from ptyrun import SIM_ADAPTERS, PtyProgram, default_program

TICKS_PER_SECOND = 1193182 / 65536


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--settle", type=float, default=1.0,
                    help="seconds to let the screen settle before measuring (the live trace fills in about 8)")
    ap.add_argument("--before", default="")
    ap.add_argument("--refresh-ticks", type=float, default=4)
    ap.add_argument("--key", default="\\x1b[B", help="a key whose answer is measured for comparison")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()
    argv = args.program or [default_program()]
    if os.path.basename(argv[0]) == "velkora":
        argv += SIM_ADAPTERS

    p = PtyProgram(argv)
    try:
        p.start(parse_keys(args.before) if args.before else [], args.settle)
        start = time.monotonic()
        bursts, total, last = 0, 0, 0.0
        end = start + args.seconds
        while time.monotonic() < end:
            chunk = p.read_for(min(0.005, end - time.monotonic()))
            if chunk:
                now = time.monotonic()
                if now - last > 0.005:
                    bursts += 1
                last = now
                total += len(chunk)
        elapsed = time.monotonic() - start
        ticks = elapsed * TICKS_PER_SECOND
        p.first_byte_after(parse_keys(args.key)[0])
        one = p.last_chunk + p.read_until_quiet(0.1)
    finally:
        p.close()
    name = argv[0].split("/")[-1]
    per_burst = f"{total / bursts:.1f}" if bursts else "-"
    print(f"{name}: steady state {elapsed:.1f} s, {ticks:.0f} ticks: {total} bytes in {bursts} bursts; "
          f"{total / ticks:.2f} bytes per tick, {per_burst} per burst", file=sys.stderr)
    print(f"{name}: the answer to one key (a small change): {len(one)} bytes", file=sys.stderr)
    print(f"bytes_per_refresh={total / (ticks / args.refresh_ticks):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
