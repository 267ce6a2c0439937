#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Start-up time: from starting a program on a pseudo-terminal of 80×25 until
the last byte of its first full screen has arrived, for the program (its splash
over the background) beside references that show one frame of the same kind,
measured in the same harness: the anchor, a trivial ncurses program
(bench/ncurses_anchor.cpp), and the floor, the terminal host and the machine
alone (bench/screen_floor.cpp).

    bench/startup_frame.py [--repeat N] [--quiet S] [--anchor ANCHOR] [--floor FLOOR] [PROGRAM [ARGS...]]

The first screen is complete when nothing more comes for --quiet seconds
(default 0.3): all then wait for a key. They are started in turn, N times
each (default 15), the order rotating, so that all see the same load. Prints
KEY=VALUE lines: ms=, anchor_ms= and floor_ms= (the medians), ratio= (the
median of the N ratios of one start of the program over the anchor's start
next to it) and floor_ratio= (the same over the floor's). A reference not
given, or missing, has no lines.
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
    ap.add_argument("--expect", default="VELKORA", help="text every first screen must show")
    ap.add_argument("--anchor", default="", help="a trivial ncurses program (build-bench/ncurses_anchor)")
    ap.add_argument("--floor", default="", help="the host alone showing one frame (build-bench/screen_floor)")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()
    runs = {"": (args.program or [default_program()]) + SIM_ADAPTERS}
    for name, path in (("anchor", args.anchor), ("floor", args.floor)):
        if path and os.path.exists(path):
            runs[name] = [path]
    names = list(runs)
    times = {name: [] for name in names}
    try:
        for i in range(args.repeat):
            k = i % len(names)
            for name in names[k:] + names[:k]:
                times[name].append(first_frame_ms(runs[name], args.expect, args.quiet))
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 1
    print(f"ms={statistics.median(times['']):.2f}")
    for name in names[1:]:
        ratios = [o / r for o, r in zip(times[""], times[name])]
        print(f"{name}_ms={statistics.median(times[name]):.2f}")
        print(f"{'ratio' if name == 'anchor' else name + '_ratio'}={statistics.median(ratios):.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
