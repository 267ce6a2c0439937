#!/usr/bin/env python3
"""Start-up time: from starting a program on a pseudo-terminal of 80×25 until
the last byte of its first full screen has arrived, for the program (its splash
over the background) beside the terminal host and the machine alone showing one
frame of the same kind (bench/screen_floor.cpp), measured in the same harness.

    bench/startup_frame.py [--repeat N] [--quiet S] [--floor FLOOR] [PROGRAM [ARGS...]]

The first screen is complete when nothing more comes for --quiet seconds
(default 0.3): both then wait for a key. The two are started in turn, N times
each (default 15), alternating which goes first, so that both see the same
load. Prints KEY=VALUE lines: ms= and floor_ms= (the medians), ratio= (the
median of the N ratios of one start of the program over the start of the floor
next to it). Without --floor (or with the floor missing) only ms= is printed.
"""
import argparse
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True  # no cache files next to the scripts

from ptyrun import SIM_ADAPTERS, PtyProgram, default_program



def first_frame_ms(argv, expect, quiet):
    t0 = time.perf_counter()
    p = PtyProgram(argv)
    try:
        screen, last = p.read_burst(quiet)
    finally:
        p.close()
    if last is None or expect.encode() not in screen:
        raise RuntimeError(f"{os.path.basename(argv[0])}: the first screen did not show {expect!r}")
    return (last - t0) * 1000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quiet", type=float, default=0.3)
    ap.add_argument("--repeat", type=int, default=15)
    ap.add_argument("--expect", default="VELKORA", help="text both first screens must show")
    ap.add_argument("--floor", default="", help="the host alone showing one frame (build-bench/screen_floor)")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()
    argv = (args.program or [default_program()]) + SIM_ADAPTERS
    floor = [args.floor] if args.floor and os.path.exists(args.floor) else None

    own, base, ratios = [], [], []
    try:
        for i in range(args.repeat):
            if floor is None:
                own.append(first_frame_ms(argv, args.expect, args.quiet))
                continue
            if i % 2:
                f, o = first_frame_ms(floor, args.expect, args.quiet), first_frame_ms(argv, args.expect, args.quiet)
            else:
                o, f = first_frame_ms(argv, args.expect, args.quiet), first_frame_ms(floor, args.expect, args.quiet)
            own.append(o)
            base.append(f)
            ratios.append(o / f)
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 1
    print(f"ms={statistics.median(own):.2f}")
    if floor is not None:
        print(f"floor_ms={statistics.median(base):.2f}")
        print(f"ratio={statistics.median(ratios):.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
