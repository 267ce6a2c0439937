#!/usr/bin/env python3
"""Bytes written to the terminal per refresh in a steady state where nothing on
the screen changes. Goal: under 64 bytes.

    bench/refresh_bytes.py [--seconds S] [--before KEYS] [PROGRAM [ARGS...]]

The program runs on a pseudo-terminal of 80×25; after start-up settles, every
byte it writes for S seconds (default 10) is counted. The host wakes at least
once per timer tick (about 18.2 a second) and refreshes the screen before it
sleeps again, so the figure is given per tick, and per burst of output if any.
For comparison, the bytes of one refresh that changes a single line are shown
too (a key the program answers, default Down).
"""
import argparse
import sys

sys.dont_write_bytecode = True  # no cache files next to the scripts
import time

from key_latency import parse_keys
from ptyrun import PtyProgram, default_program

TICKS_PER_SECOND = 1193182 / 65536


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--settle", type=float, default=1.0,
                    help="seconds to let the screen settle before measuring (the live trace fills in about 8)")
    ap.add_argument("--before", default="")
    ap.add_argument("--key", default="\\x1b[B", help="a key whose answer is measured for comparison")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()
    argv = args.program or [default_program()]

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
          f"{total / ticks:.2f} bytes per tick, {per_burst} per burst")
    print(f"{name}: the answer to one key (a small change): {len(one)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
