#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Key latency: time from writing a key to the pseudo-terminal until the first
byte of the screen update that answers it, over 200 keys. Goal: p99 <= 10 ms.

    bench/key_latency.py [--keys LIST] [--count N] [--before KEYS] [PROGRAM [ARGS...]]

KEYS are written as Python byte literals separated by commas, e.g.
--keys '\\x1b[B,\\x1b[A' (Down, Up: the main menu's highlight moves). The default
program is build/velkora; with tools' keyecho any key answers ("a,b").
"""
import argparse
import os
import statistics
import sys

sys.dont_write_bytecode = True  # no cache files next to the scripts

from ptyrun import SIM_ADAPTERS, PtyProgram, default_program


def parse_keys(text):
    return [k.encode().decode("unicode_escape").encode("latin-1") for k in text.split(",")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--keys", default="\\x1b[B,\\x1b[A")
    ap.add_argument("--settle", type=float, default=1.0,
                    help="seconds to let the screen settle before measuring (the live trace fills in about 8)")
    ap.add_argument("--before", default="", help="keys written once after start-up")
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--gap", type=float, default=0.03, help="quiet time that ends an answer (s)")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()
    argv = args.program or [default_program()]
    if os.path.basename(argv[0]) == "velkora":
        argv += SIM_ADAPTERS
    keys = parse_keys(args.keys)

    p = PtyProgram(argv)
    try:
        p.start(parse_keys(args.before) if args.before else [], args.settle)
        times, lost = [], 0
        for i in range(args.count):
            t = p.first_byte_after(keys[i % len(keys)])
            if t is None:
                lost += 1
            else:
                times.append(t * 1000)
            p.read_until_quiet(args.gap)
    finally:
        p.close()
    if not times:
        print("no key was answered")
        return 1
    times.sort()
    p99 = times[min(len(times) - 1, int(round(0.99 * (len(times) - 1))))]
    print(f"{argv[0].split('/')[-1]}: {len(times)} keys answered ({lost} not): "
          f"median {statistics.median(times):.2f} ms, p99 {p99:.2f} ms, max {times[-1]:.2f} ms", file=sys.stderr)
    print(f"median_ms={statistics.median(times):.2f}")
    print(f"p99_ms={p99:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
