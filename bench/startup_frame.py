#!/usr/bin/env python3
"""Start-up time: from starting the program on a pseudo-terminal of 80×25 until
the last byte of its first full screen (the splash over the background) has
arrived. Goal: at most 50 ms.

    bench/startup_frame.py [--quiet S] [PROGRAM [ARGS...]]

The first screen is complete when nothing more comes for --quiet seconds
(default 0.3): the splash then waits for a key. Prints the milliseconds alone
on a line.
"""
import argparse
import sys
import time

sys.dont_write_bytecode = True  # no cache files next to the scripts

from ptyrun import PtyProgram, default_program


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quiet", type=float, default=0.3)
    ap.add_argument("--expect", default="VELKORA", help="text the first screen must show")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()
    argv = args.program or [default_program()]
    t0 = time.perf_counter()
    p = PtyProgram(argv)
    try:
        screen, last = p.read_burst(args.quiet)
    finally:
        p.close()
    if last is None or args.expect.encode() not in screen:
        print(f"the first screen did not show {args.expect!r}", file=sys.stderr)
        return 1
    print(f"{(last - t0) * 1000:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
